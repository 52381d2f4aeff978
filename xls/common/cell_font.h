#pragma once
// The in-memory description of a cell's font, as the grid exporter and the
// facade see it. Colour fields hold colour numbers n: BIFF8 colour index n + 7
// (1 to 56 the palette entries, 57 and 58 the default fore- and background).

#include <cstdint>
#include <initializer_list>
#include <string>

namespace xls {

// The font style flags; stored in a FontStyleSet as bits 0 to 4 in this order.
enum class FontStyle : uint8_t { Bold, Italic, StrikeOut, Superscript, Subscript };
using CellFontStyle = FontStyle;

// A set of FontStyle flags.
class FontStyleSet {
 public:
  FontStyleSet() = default;
  FontStyleSet(std::initializer_list<FontStyle> styles) {
    for (FontStyle s : styles) Include(s);
  }
  bool Has(FontStyle s) const { return (bits_ & Bit(s)) != 0; }
  void Include(FontStyle s) { bits_ = static_cast<uint8_t>(bits_ | Bit(s)); }
  void Exclude(FontStyle s) { bits_ = static_cast<uint8_t>(bits_ & ~Bit(s)); }
  uint8_t bits() const { return bits_; }
  bool operator==(const FontStyleSet&) const = default;

 private:
  static uint8_t Bit(FontStyle s) { return static_cast<uint8_t>(1u << static_cast<unsigned>(s)); }
  uint8_t bits_ = 0;
};

enum class Underline : uint8_t { None, Single, Double, SingleAccounting, DoubleAccounting };

// Colour number of a font whose stored colour is the "automatic" 0x7FFF.
inline constexpr int32_t kAutomaticFontColor = 0x7FFF - 7;

struct CellFont {
  std::string Name;          // UTF-8; at most 255 UTF-16 characters can be stored
  int32_t Size20 = 200;      // height in twentieths of a point; low 16 bits stored
  int32_t ColorIndex = kAutomaticFontColor;  // colour number; (low 16 bits) + 7 stored
  FontStyleSet Style;
  xls::Underline Underline = Underline::None;
  uint8_t Family = 0;
  uint8_t CharSet = 0;

  bool operator==(const CellFont&) const = default;
};

}  // namespace xls
