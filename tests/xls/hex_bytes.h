#pragma once
// Bytes written as hex in a test ("0000 0F00 55 01"): pairs of hex digits,
// anything else between them (blanks, separators) skipped.

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xls::test_support {

inline std::vector<uint8_t> Hex(std::string_view text) {
  std::vector<uint8_t> bytes;
  unsigned value = 0;
  int digits = 0;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isxdigit(u)) continue;
    value = value * 16 + static_cast<unsigned>(std::isdigit(u) ? c - '0' : (c | 0x20) - 'a' + 10);
    if (++digits == 2) {
      bytes.push_back(static_cast<uint8_t>(value));
      value = 0;
      digits = 0;
    }
  }
  return bytes;
}

// The other way: "0a1b..." with no separators, for comparing bytes as text.
inline std::string HexText(const std::vector<uint8_t>& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

}  // namespace xls::test_support
