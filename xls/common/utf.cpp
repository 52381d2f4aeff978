/*
 * Converts text between UTF-8 and UTF-16 and checks UTF-8 for validity. Decoding goes through
 * DecodeUtf8, which moves the index forward by at least one byte, so the loops over it end on
 * malformed input too. Plain ASCII and ordinary three-byte characters are handled before it as
 * shortcuts and must give the same result as it would.
 */
#include "xls/common/utf.h"

namespace xls {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `i`, advancing `i`; malformed input gives U+FFFD and skips one byte.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  // Read as unsigned, since a plain char may be signed and bytes from 0x80 up would then compare
  // as negative.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  int extra;
  char32_t cp;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    ++i;
    return kReplacement;
  }
  // A cut-off or broken sequence gives up only its lead byte, so what follows is decoded afresh:
  // E4 41 gives U+FFFD and then "A".
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // The smallest code point for each count of extra bytes. C0 80 decodes to 0, below 0x80, and is
  // refused as an overlong form.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += extra + 1;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

size_t Utf8ToUtf16(std::string_view utf8, char16_t* out) {
  char16_t* const start = out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      *out++ = lead;
      ++i;
      continue;
    }
    // Three bytes carry all of Chinese; they are decoded here without the
    // general path's checks for the other lengths.
    if ((lead & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
      const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
      const auto b2 = static_cast<unsigned char>(utf8[i + 2]);
      if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
        const auto unit = static_cast<char16_t>(((lead & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
        // Overlong forms and surrogates fall through to DecodeUtf8, which replaces them. E4 B8 AD
        // passes and gives 0x4E2D.
        if (unit >= 0x800 && (unit < 0xD800 || unit > 0xDFFF)) {
          *out++ = unit;
          i += 3;
          continue;
        }
      }
    }
    const char32_t cp = DecodeUtf8(utf8, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here: the upper ten bits give D83D, the lower ten DE00.
      const char32_t v = cp - 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (v >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(cp);
    }
  }
  return static_cast<size_t>(out - start);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  // A UTF-8 text never has more UTF-16 units than bytes.
  std::u16string out(utf8.size(), u'\0');
  // The buffer was sized for the worst case, so it is cut to the units written.
  out.resize(Utf8ToUtf16(utf8, out.data()));
  return out;
}

bool IsWellFormedUtf8(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++i;
      continue;
    }
    // A character of more bytes decodes whole; an invalid byte alone.
    const size_t start = i;
    DecodeUtf8(utf8, i);
    // ASCII was handled above, so a step of one byte can only mean a refusal. Comparing with
    // U+FFFD instead would reject a text that properly contains that character in its three bytes.
    if (i == start + 1) return false;
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // Enough for any input: a single unit needs at most three bytes, and a surrogate pair four for
  // its two units.
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    // Only a high surrogate directly followed by a low one is joined: D83D DE00 gives 0x10000 +
    // 0xF400 + 0x200 = 0x1F600. A lone one, also at the end of the text, takes the next branch.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace xls
