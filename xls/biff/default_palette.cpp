/*
 * Holds the default colours as a compile-time table and hands them out whole or one at a time. The
 * entries are written as RRGGBB and turned by Rgb into the stored order, with red in the low byte.
 * The single lookup is range-checked, while the reference to the whole array leaves bounds to the
 * caller.
 */
#include "xls/biff/default_palette.h"

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::biff {
namespace {

// RRGGBB as written in colour tables, for readability.
constexpr uint32_t Rgb(uint32_t rrggbb) {
  // Swaps red and blue and leaves green in place: 0xFFCC99 becomes 0x99CCFF.
  return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}

// BIFF8 colour indexes 8 to 63.
constexpr std::array<uint32_t, kPaletteSize> kDefaultPalette = {
    Rgb(0x000000), Rgb(0xFFFFFF), Rgb(0xFF0000), Rgb(0x00FF00), Rgb(0x0000FF), Rgb(0xFFFF00), Rgb(0xFF00FF),
    Rgb(0x00FFFF), Rgb(0x800000), Rgb(0x008000), Rgb(0x000080), Rgb(0x808000), Rgb(0x800080), Rgb(0x008080),
    Rgb(0xC0C0C0), Rgb(0x808080), Rgb(0x9999FF), Rgb(0x993366), Rgb(0xFFFFCC), Rgb(0xCCFFFF), Rgb(0x660066),
    Rgb(0xFF8080), Rgb(0x0066CC), Rgb(0xCCCCFF), Rgb(0x000080), Rgb(0xFF00FF), Rgb(0xFFFF00), Rgb(0x00FFFF),
    Rgb(0x800080), Rgb(0x800000), Rgb(0x008080), Rgb(0x0000FF), Rgb(0x00CCFF), Rgb(0xCCFFFF), Rgb(0xCCFFCC),
    Rgb(0xFFFF99), Rgb(0x99CCFF), Rgb(0xFF99CC), Rgb(0xCC99FF), Rgb(0xFFCC99), Rgb(0x3366FF), Rgb(0x33CCCC),
    Rgb(0x99CC00), Rgb(0xFFCC00), Rgb(0xFF9900), Rgb(0xFF6600), Rgb(0x666699), Rgb(0x969696), Rgb(0x003366),
    Rgb(0x339966), Rgb(0x003300), Rgb(0x333300), Rgb(0x993300), Rgb(0x993366), Rgb(0x333399), Rgb(0x333333),
};

}  // namespace

const std::array<uint32_t, kPaletteSize>& DefaultPalette() { return kDefaultPalette; }

uint32_t DefaultPaletteColor(int index) {
  // The argument is a palette entry, not a colour index: colour index 8 is entry 0, and 63 is
  // entry 55.
  if (index < 0 || index >= kPaletteSize) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange, {std::to_string(index), "Palette index", "0",
                                                                  std::to_string(kPaletteSize - 1)}));
  }
  return kDefaultPalette[index];
}

}  // namespace xls::biff
