#pragma once
// Pieces shared by the number and the date-time halves of the number-format
// display (number_format_display.h); not for use elsewhere.

#include <string>
#include <string_view>

namespace xls::model::format_parts {

inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// When `section[pos]` starts a literal (a quoted text, an escaped character,
// a padding or fill pair, a bracket other than an elapsed-time one), appends
// what it shows to `out`, moves `pos` past it and returns true.
bool TakeLiteral(std::string_view section, size_t& pos, std::string& out);

// Whether the bracket at `pos` is an elapsed-time part: [h], [mm], [ss].
bool IsElapsedBracket(std::string_view section, size_t pos);

// Whether the section shows a date or time (an unquoted y, m, d, h, s, e,
// AM/PM or elapsed bracket outside its literals).
bool IsDateTimeSection(std::string_view section);

// The date-time section `section` showing `serial`.
std::string FormatDateTime(double serial, std::string_view section);

// The digits section `section` (no date parts) showing `value`; `minus`
// puts a minus sign in front of a negative value.
std::string FormatDigits(double value, std::string_view section, bool minus);

}  // namespace xls::model::format_parts
