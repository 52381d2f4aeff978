#pragma once
// The error constants of formulas and cells, by their BIFF code.

#include <cstdint>
#include <string_view>

namespace xls::formula {

// "#DIV/0!" for 0x07 and so on; an unknown code reads as "#NULL!".
std::string_view ErrorCodeText(uint8_t code);
// The code of an error text ("#N/A" -> 0x2A), or -1 when it is none.
int ErrorCodeOf(std::string_view text);

}  // namespace xls::formula
