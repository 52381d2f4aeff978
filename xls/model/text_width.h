#pragma once
// How wide a text shows in a cell, counted in widths of the digit "0" of the
// font it is set in (the unit column widths are kept in). Latin letters take
// their proportional widths, East Asian wide and full-width characters two
// digits, combining marks and format characters none.

#include <string_view>

namespace xls::model {

// Bold letters run this much wider than regular ones.
inline constexpr double kBoldWidening = 1.1;

// Width of one character in digit widths.
double CharacterWidth(char32_t c);

// Width of the widest line of `utf8` (lines end at a line feed; a carriage
// return shows nothing). Bytes that are no valid UTF-8 count as one
// replacement character each.
double TextWidth(std::string_view utf8);

// Lines `utf8` takes when wrapped into `available` digit widths: each line
// feed starts a line; a line wider than `available` breaks after its last
// blank that fits, or between any two wide characters, or else where it
// runs out of room. At least 1.
int WrappedLineCount(std::string_view utf8, double available);

}  // namespace xls::model
