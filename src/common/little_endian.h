// Reading and writing the little-endian integers of file formats and system records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvik {

// The unsigned value of length bytes (1 to 4) at offset, lowest byte first. Bytes beyond
// the end count as 0, so a short record never makes a reader look outside it.
inline std::uint32_t ReadLe(const std::uint8_t* bytes, std::size_t size, std::size_t offset, int length) {
  std::uint32_t value = 0;
  for (int i = length - 1; i >= 0; --i) {
    const std::size_t at = offset + static_cast<std::size_t>(i);
    value = (value << 8) | (at < size ? bytes[at] : 0u);
  }
  return value;
}

inline std::uint32_t ReadLe(const std::vector<std::uint8_t>& bytes, std::size_t offset, int length) {
  return ReadLe(bytes.data(), bytes.size(), offset, length);
}

// Writes the low length bytes (1 to 4) of value at to, lowest byte first.
inline void WriteLe(std::uint8_t* to, std::uint32_t value, int length) {
  for (int i = 0; i < length; ++i) to[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace tarvik
