#include "xls/model/text_width.h"

#include <unicode/uchar.h>

#include <array>
#include <cstdint>

namespace xls::model {
namespace {

// Advance widths of the printable ASCII characters (0x20 to 0x7E) in
// thousandths of an em of the usual proportional sans-serif face of
// spreadsheet cells, whose digits are 556 wide.
constexpr std::array<uint16_t, 95> kAsciiWidths = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // space to /
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556,                                // 0 to 9
    278, 278, 584, 584, 584, 556, 1015,                                              // : to @
    667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833,                 // A to M
    722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611,                 // N to Z
    278, 278, 278, 469, 556, 333,                                                    // [ to `
    556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833,                 // a to m
    556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500,                 // n to z
    334, 260, 334, 584};                                                             // { to ~
constexpr double kDigitWidth = 556;
constexpr char32_t kReplacement = 0xFFFD;

// Decodes the character at `pos` and moves `pos` past it.
char32_t NextCharacter(std::string_view s, size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t c = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07;
  } else {
    return kReplacement;
  }
  if (pos + static_cast<size_t>(extra) > s.size()) return kReplacement;
  for (int i = 0; i < extra; ++i) {
    const auto next = static_cast<unsigned char>(s[pos]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (next & 0x3F);
    ++pos;
  }
  return c > 0x10FFFF ? kReplacement : c;
}

bool IsWide(char32_t c) {
  // The common blocks first: CJK ideographs, kana, Hangul syllables, CJK
  // punctuation and the full-width forms, without asking ICU.
  if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7A3) ||
      (c >= 0xFF01 && c <= 0xFF60)) {
    return true;
  }
  const auto width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

}  // namespace

double CharacterWidth(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return kAsciiWidths[c - 0x20] / kDigitWidth;
  if (c < 0xA0) return 0;  // controls: the line feed and carriage return among them
  if (IsWide(c)) return 2;
  const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
  if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR) return 0;
  return 1;
}

double TextWidth(std::string_view utf8) {
  double widest = 0;
  double line = 0;
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t c = NextCharacter(utf8, pos);
    if (c == '\n') {
      line = 0;
      continue;
    }
    line += CharacterWidth(c);
    if (line > widest) widest = line;
  }
  return widest;
}

int WrappedLineCount(std::string_view utf8, double available) {
  int lines = 1;
  double line = 0;        // width of the current line
  double after_break = 0; // width of the current line after its last break chance
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t c = NextCharacter(utf8, pos);
    if (c == '\n') {
      ++lines, line = 0, after_break = 0;
      continue;
    }
    const double w = CharacterWidth(c);
    const bool wide = w >= 2;
    if (line + w > available && line > 0) {
      ++lines;
      // The part after the last break chance moves down with this character.
      line = (wide || after_break >= line) ? 0 : after_break;
      after_break = line;
    }
    line += w;
    if (c == ' ' || wide) {
      after_break = 0;
    } else {
      after_break += w;
    }
  }
  return lines;
}

}  // namespace xls::model
