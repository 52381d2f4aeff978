#pragma once
// Reading a whole text as a decimal floating-point number under the locale's
// decimal separator: optional blanks, optional sign, digits with at most one
// decimal separator (at least one digit), optional exponent (e/E, optional
// sign, digits), optional blanks. No thousands separators, no hex, no
// infinities; a value out of the double range is not a number.

#include <optional>
#include <string_view>

namespace xls::text {

std::optional<double> ReadLocaleNumber(std::string_view text, std::string_view decimal_separator);

}  // namespace xls::text
