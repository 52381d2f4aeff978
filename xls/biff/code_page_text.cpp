/*
 * Converts 8-bit text to UTF-16 code units through one iconv descriptor, opened in the
 * constructor, reused by each Decode call and closed in the destructor. Decode changes the
 * descriptor's conversion state although it is const, so one object must not decode on two threads
 * at once.
 */
#include "xls/biff/code_page_text.h"

#include <cerrno>
#include <vector>

#include "xls/common/little_endian.h"

namespace xls::biff {
namespace {

std::string IconvName(uint16_t code_page) {
  switch (code_page) {
    case 367:
      return "ASCII";
    case 10000:
    case 32768:
      return "MACINTOSH";
    case 32769:
      return "CP1252";
    default:
      return "CP" + std::to_string(code_page);
  }
}

}  // namespace

CodePageText::CodePageText(uint16_t code_page) {
  handle_ = iconv_open("UTF-16LE", IconvName(code_page).c_str());
  if (handle_ == reinterpret_cast<iconv_t>(-1)) handle_ = iconv_open("UTF-16LE", "CP1252");
}

CodePageText::~CodePageText() {
  if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
}

std::u16string CodePageText::Decode(std::span<const uint8_t> bytes) const {
  std::u16string text;
  // With no converter at all, each byte becomes the code unit of the same value: 0xE9 gives
  // U+00E9.
  if (handle_ == reinterpret_cast<iconv_t>(-1)) {
    for (const uint8_t b : bytes) text.push_back(b);
    return text;
  }
  // Resets the conversion state, so nothing left by an earlier call affects this one.
  iconv(handle_, nullptr, nullptr, nullptr, nullptr);
  std::vector<char> in(bytes.begin(), bytes.end());
  std::vector<char> out(bytes.size() * 4 + 8);
  char* in_ptr = in.data();
  size_t in_left = in.size();
  while (in_left > 0) {
    char* out_ptr = out.data();
    size_t out_left = out.size();
    const size_t done = iconv(handle_, &in_ptr, &in_left, &out_ptr, &out_left);
    for (char* p = out.data(); p + 1 < out_ptr; p += 2) {
      text.push_back(static_cast<char16_t>(GetU16(reinterpret_cast<const uint8_t*>(p))));
    }
    // E2BIG only means the output buffer is full, and the loop goes on with the rest. After
    // another error one byte is replaced and skipped, so the loop still advances.
    if (done == static_cast<size_t>(-1) && in_left > 0 && errno != E2BIG) {
      text.push_back(u'\uFFFD');
      ++in_ptr;
      --in_left;
    }
  }
  return text;
}

}  // namespace xls::biff
