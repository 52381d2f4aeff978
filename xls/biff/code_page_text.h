#pragma once
// 8-bit texts of an Excel 5.0/95 workbook read through its CODEPAGE with
// iconv (Windows code pages; 367 is ASCII, 10000 and 32768 Mac Roman, 32769
// Windows Latin 1). A code page iconv does not know reads as Windows Latin 1.

#include <iconv.h>

#include <cstdint>
#include <span>
#include <string>

namespace xls::biff {

class CodePageText {
 public:
  explicit CodePageText(uint16_t code_page);
  ~CodePageText();
  CodePageText(const CodePageText&) = delete;
  CodePageText& operator=(const CodePageText&) = delete;

  // UTF-16 code units; a byte the code page has no character for reads as U+FFFD.
  std::u16string Decode(std::span<const uint8_t> bytes) const;

 private:
  iconv_t handle_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace xls::biff
