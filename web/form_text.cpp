#include "web/form_text.h"

#include <boost/locale/utf.hpp>

namespace web {

bool IsValidFormText(std::string_view text) {
  using Utf8 = boost::locale::utf::utf_traits<char>;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    // Plain ASCII needs no decoding; most fields are nothing else.
    if (static_cast<unsigned char>(*p) < 0x80) {
      if (*p == '\0') return false;
      ++p;
      continue;
    }
    // The decoder refuses overlong forms, surrogates, values above U+10FFFF
    // and sequences cut off by the end of the text.
    const boost::locale::utf::code_point c = Utf8::decode(p, end);
    if (c == boost::locale::utf::illegal || c == boost::locale::utf::incomplete) return false;
  }
  return true;
}

bool HasLineControl(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return true;
    // U+0080..U+009F are C2 80..C2 9F.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
  }
  return false;
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  // Every character has exactly one byte that is no continuation byte.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace web
