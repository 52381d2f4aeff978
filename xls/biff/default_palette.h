#pragma once
// The 56 default colours of a BIFF8 workbook (colour indexes 8 to 63), used
// when the workbook has no PALETTE record and to fill a standard one.
// A colour value has red in the low byte, then green, then blue.

#include <array>
#include <cstdint>

namespace xls::biff {

inline constexpr int kPaletteSize = 56;

// Default colour of palette entry `index` (0 to 55); throws XlsError
// ("The index ... of the property "Palette index" ...") outside that range.
uint32_t DefaultPaletteColor(int index);

// The whole default palette, entry 0 (black) to 55 (0x333333).
const std::array<uint32_t, kPaletteSize>& DefaultPalette();

}  // namespace xls::biff
