// What becomes of an allocation that fails: the fatal runtime error, the same for every
// allocation of the program, unless the code that tried it asked to go on without it.
#include <windows.h>

#include <cstdint>
#include <new>

#include "system/runtime.h"
#include "system/runtime_internal.h"

namespace tarvik {
namespace rt {
namespace {

// Given back before the fatal error box is made, so that the box can still be shown
// when nothing else was left.
constexpr SIZE_T kReserveBytes = 256 * 1024;
void* g_reserve = nullptr;

// The depth of FallibleAllocations scopes of each thread; a thread slot is read without
// allocating anything.
DWORD g_fallibleSlot = TLS_OUT_OF_INDEXES;

std::uintptr_t FallibleDepth() {
  if (g_fallibleSlot == TLS_OUT_OF_INDEXES) return 0;
  return reinterpret_cast<std::uintptr_t>(TlsGetValue(g_fallibleSlot));
}

void SetFallibleDepth(std::uintptr_t depth) {
  if (g_fallibleSlot != TLS_OUT_OF_INDEXES) TlsSetValue(g_fallibleSlot, reinterpret_cast<void*>(depth));
}

void OnAllocationFailure() {
  if (FallibleDepth() > 0) throw std::bad_alloc();
  FatalRuntimeError(0, "内存不足");
}

}  // namespace

void InstallAllocationFailureHandler() {
  if (g_fallibleSlot == TLS_OUT_OF_INDEXES) g_fallibleSlot = TlsAlloc();
  if (!g_reserve) g_reserve = VirtualAlloc(nullptr, kReserveBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  std::set_new_handler(OnAllocationFailure);
}

void ReleaseMemoryReserve() {
  if (g_reserve) VirtualFree(g_reserve, 0, MEM_RELEASE);
  g_reserve = nullptr;
}

}  // namespace rt

FallibleAllocations::FallibleAllocations() { rt::SetFallibleDepth(rt::FallibleDepth() + 1); }

FallibleAllocations::~FallibleAllocations() { rt::SetFallibleDepth(rt::FallibleDepth() - 1); }

}  // namespace tarvik

// The nothrow forms are how code asks for a block it can go on without: they give
// nullptr when it cannot be had, never the fatal error.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  tarvik::FallibleAllocations fallible;
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  tarvik::FallibleAllocations fallible;
  try {
    return ::operator new[](size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
