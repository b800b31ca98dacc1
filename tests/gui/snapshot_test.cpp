// Window snapshots as BMP file bytes. Under Wine a window prints only what it paints in
// answer to WM_PRINTCLIENT, which the fixture's windows do with one solid colour.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "inspector/globals.h"
#include "inspector/main_window.h"
#include "inspector/snapshot.h"
#include "inspector/window_list.h"
#include "support/bmp_reader.h"
#include "support/fixture_client.h"
#include "support/gui_driver.h"
#include "support/main_window_session.h"
#include "support/painted_pixels.h"
#include "support/screen.h"
#include "support/solid_window.h"
#include "system/handles.h"

using namespace tarvik;
using testsupport::FixtureProcess;
using testsupport::MainWindowSession;

namespace {

std::uint32_t Dword(const ByteSet& b, std::size_t at) { return testsupport::ReadLe(b, at, 4); }
std::uint32_t Word(const ByteSet& b, std::size_t at) { return testsupport::ReadLe(b, at, 2); }

// The header of any snapshot: the layout does not depend on the window.
void ExpectFileLayout(const ByteSet& bmp, int width, int height, int bits) {
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ('B', bmp[0]);
  EXPECT_EQ('M', bmp[1]);
  EXPECT_EQ(bmp.size(), Dword(bmp, 2));
  EXPECT_EQ(0u, Word(bmp, 6));
  EXPECT_EQ(0u, Word(bmp, 8));
  EXPECT_EQ(54u, Dword(bmp, 10));
  EXPECT_EQ(40u, Dword(bmp, 14));
  EXPECT_EQ(static_cast<std::uint32_t>(width), Dword(bmp, 18));
  EXPECT_EQ(static_cast<std::uint32_t>(height), Dword(bmp, 22));
  EXPECT_EQ(1u, Word(bmp, 26));
  EXPECT_EQ(static_cast<std::uint32_t>(bits), Word(bmp, 28));
  EXPECT_EQ(0u, Dword(bmp, 30));
  const std::uint32_t stride = ((static_cast<std::uint32_t>(width) * bits + 31) / 32) * 4;
  EXPECT_EQ(stride * static_cast<std::uint32_t>(height), Dword(bmp, 34));
  EXPECT_EQ(54u + Dword(bmp, 34), bmp.size());
}

using PaintedWindow = testsupport::SolidWindow;

}  // namespace

TEST(WindowSnapshot, HoldsTheWindowsPixelsAsABmpFileAtTheScreensDepth) {
  // Wine's PrintWindow hands the window our device context by its handle, which means
  // nothing in another process: the pixels can be checked only on a window of ours.
  PaintedWindow painted(100, 50, RGB(10, 20, 30));
  ASSERT_TRUE(painted.hwnd);
  const int bits = testsupport::ScreenBitsPerPixel();
  const ByteSet bmp = CaptureWindowSnapshot(painted.hwnd);
  ExpectFileLayout(bmp, 100, 50, bits);
  if (bits == 32) {
    EXPECT_EQ(20054u, bmp.size());
    EXPECT_EQ(20000u, Dword(bmp, 34));
    // Every pixel is the colour the window paints, stored blue first.
    int wrong = 0;
    for (std::size_t p = 54; p + 3 < bmp.size(); p += 4)
      wrong += !(bmp[p] == 30 && bmp[p + 1] == 20 && bmp[p + 2] == 10);
    EXPECT_EQ(0, wrong);
  }
}

TEST(WindowSnapshot, OtherProcessesWindowsOfEverySize) {
  FixtureProcess fx("family");
  ASSERT_TRUE(fx.ready());
  const int bits = testsupport::ScreenBitsPerPixel();
  struct Case {
    const char* key;
    int width, height;
  };
  for (const Case& c : {Case{"plain", 100, 50}, Case{"top", 300, 200}, Case{"hidden", 90, 60},
                        Case{"child111", 80, 40}, Case{"longclass", 70, 40}}) {
    SCOPED_TRACE(c.key);
    ExpectFileLayout(CaptureWindowSnapshot(fx.window(c.key)), c.width, c.height, bits);
  }
}

TEST(WindowSnapshot, AWindowWithoutAreaGivesOnePixelAtThirtyTwoBits) {
  FixtureProcess fx("family");
  ASSERT_TRUE(fx.ready());
  // The system's bitmap for no area is a monochrome pixel; the file keeps its plain
  // 54-byte layout, without a colour table.
  const ByteSet bmp = CaptureWindowSnapshot(fx.window("zero"));
  ExpectFileLayout(bmp, 1, 1, 32);
  EXPECT_EQ(58u, bmp.size());
}

TEST(WindowSnapshot, NoWindowGivesNoBytes) {
  EXPECT_TRUE(CaptureWindowSnapshot(nullptr).empty());
  HWND gone = CreateWindowExA(0, "STATIC", "gone", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  EXPECT_TRUE(CaptureWindowSnapshot(gone).empty());
  EXPECT_TRUE(CaptureWindowSnapshot(reinterpret_cast<HWND>(static_cast<INT_PTR>(-1))).empty());
}

TEST(WindowSnapshot, AWindowWhoseThreadDoesNotAnswerIsNotWaitedFor) {
  FixtureProcess fx("hung");
  ASSERT_TRUE(fx.ready());
  ASSERT_TRUE(IsWindow(fx.window("hung")));
  const DWORD start = GetTickCount();
  EXPECT_TRUE(CaptureWindowSnapshot(fx.window("hung")).empty());
  // Printing it would never return; the answer time allowed is a quarter second.
  EXPECT_LT(GetTickCount() - start, 2000u);
}

// A window of a thread of its own that answers every question at once but takes three
// seconds to print itself (other processes' windows are never printed under Wine).
class SlowPrintingWindow {
 public:
  SlowPrintingWindow() : thread_(CreateThread(nullptr, 0, Run, this, 0, nullptr)) {
    WaitForSingleObject(made_.get(), 5000);
  }
  ~SlowPrintingWindow() {
    PostMessageA(window_, WM_CLOSE, 0, 0);
    WaitForSingleObject(thread_.get(), 10000);
  }
  HWND get() const { return window_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PRINT || msg == WM_PRINTCLIENT) Sleep(3000);
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  static DWORD WINAPI Run(void* self) {
    auto* me = static_cast<SlowPrintingWindow*>(self);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SlowPrintingWindow";
    RegisterClassA(&wc);
    me->window_ = CreateWindowExA(0, wc.lpszClassName, "slow", WS_POPUP | WS_VISIBLE, 40, 900, 60, 40, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    SetEvent(me->made_.get());
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
  }
  HWND window_ = nullptr;
  UniqueHandle made_{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  UniqueHandle thread_;  // last: the thread starts once the rest exists
};

TEST(WindowSnapshot, AWindowThatAnswersAndThenStopsInItsPaintIsNotWaitedFor) {
  SlowPrintingWindow slow;
  ASSERT_TRUE(IsWindow(slow.get()));
  const DWORD start = GetTickCount();
  EXPECT_TRUE(CaptureWindowSnapshot(slow.get()).empty());
  EXPECT_LT(GetTickCount() - start, 1500u);
}

TEST(WindowSnapshot, AWindowTooLargeToCopyGivesNoBytes) {
  FixtureProcess fx("huge");
  ASSERT_TRUE(fx.ready());
  RECT rc{};
  ASSERT_TRUE(GetWindowRect(fx.window("huge"), &rc));
  ASSERT_EQ(12000, rc.right - rc.left);
  ASSERT_EQ(12000, rc.bottom - rc.top);
  EXPECT_TRUE(CaptureWindowSnapshot(fx.window("huge")).empty());
  EXPECT_FALSE(CaptureWindowSnapshot(fx.window("small")).empty());
}

TEST(WindowSnapshot, InspectingAWindowTooLargeToCopyFillsTheListWithoutAPreview) {
  FixtureProcess fx("huge");
  ASSERT_TRUE(fx.ready());
  MainWindowSession session;
  ASSERT_TRUE(session.opened());
  ASSERT_TRUE(testsupport::BringToFront(session.window()));
  HWND preview = ControlHandle(mainwin::Preview);
  const auto previewCentre = [preview] {
    const testsupport::PaintedPixels p(preview);
    return p.at(p.width / 2, p.height / 2);
  };
  const COLORREF empty = previewCentre();
  const auto typeHandle = [&](HWND window) {
    SetControlText(mainwin::HandleEdit, "");
    FocusControl(mainwin::HandleEdit);
    const std::string handle = testsupport::HandleText(window);
    testsupport::TypeAscii(handle);
    return testsupport::PumpUntil([&] { return session.cell(0, WindowListRow::kHandle) == handle; });
  };
  // A window of ordinary size first, so that the preview has a picture to lose.
  ASSERT_TRUE(typeHandle(fx.window("small")));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return previewCentre() != empty; }));
  ASSERT_TRUE(typeHandle(fx.window("huge")));
  EXPECT_EQ("12000 x 12000", session.cell(0, WindowListRow::kSize));
  EXPECT_EQ("Huge", session.cell(0, WindowListRow::kTitle));
  EXPECT_EQ(WindowListRow::kOwnRelation, session.cell(0, WindowListRow::kRelation));
  EXPECT_EQ(WindowListRow::kHidden, session.cell(0, WindowListRow::kState));
  EXPECT_TRUE(WindowSnapshotBmp.empty());
  EXPECT_TRUE(testsupport::PumpUntil([&] { return previewCentre() == empty; }));
}
