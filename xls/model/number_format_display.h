#pragma once
// The text a cell shows for its value under its number format, as a
// spreadsheet lays it out: the section for the value's sign (or the one
// whose [condition] holds), digit placeholders 0 # ?, thousands separators
// and scaling commas, percent, exponents, fractions, date and time parts
// (elapsed [h] [mm] [ss] included), quoted and escaped literals, and the
// general format. Colours, locale tags and fill characters show nothing;
// padding (_x) shows a blank. Used to size columns, so the text has the
// right characters and width rather than every locale's separators.

#include <cstdint>
#include <string>
#include <string_view>

#include "xls/common/variant.h"

namespace xls::model {

// `value` as `format` shows it; "" and "General" are the general format.
// A date-time format reads `value` as a day serial since 30 December 1899
// (since 1 January 1904 with `date1904`).
std::string FormatNumber(double value, std::string_view format, bool date1904 = false);

// Any cell value: numbers and date-times through FormatNumber; texts as they
// are, or put into the format's text section ("@") when it has one; Booleans
// as TRUE or FALSE; errors as their text; empty as "".
std::string DisplayedText(const Variant& value, std::string_view format, bool date1904 = false);

// A key two date-times share when any date-time format of one section
// without fractions of a second or elapsed times shows them equally wide
// (all digits being equally wide): their month, weekday and hour, and
// whether their day, minute and second take two digits. `serial` counts as
// in FormatNumber; it must lie in 0 to 2958465 (the years up to 9999).
uint32_t DateTimeShapeKey(double serial, bool date1904 = false);

}  // namespace xls::model
