// Digit sections of the number-format display: integer, decimal, percent,
// scientific and fraction layouts.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "xls/model/number_format_parts.h"

namespace xls::model::format_parts {
namespace {

bool IsPlaceholder(char c) { return c == '0' || c == '#' || c == '?'; }

// Where the placeholders of a section sit and what they ask for.
struct DigitLayout {
  // The characters are kept, not just their number, because "0", "#" and "?" each fill a missing
  // digit differently. "#,##0.00" gives integer "###0" and decimals "00".
  std::string integer, decimals, exponent;  // placeholder characters of each part
  bool point = false;
  bool thousands = false;
  bool scientific = false;
  bool exponent_plus = false;
  bool fraction = false;
  int percent = 0;
  int scale = 0;  // commas after the last integer placeholder: each divides by 1000
};

// `part` only moves forward, from integer to decimals or exponent, so each placeholder is credited
// to the part being read. Literals are stepped over, so their characters ask for nothing.
DigitLayout ScanLayout(std::string_view section) {
  DigitLayout layout;
  std::string ignored;
  std::string* part = &layout.integer;
  for (size_t pos = 0; pos < section.size();) {
    if (TakeLiteral(section, pos, ignored)) continue;
    const char c = section[pos];
    const char next = pos + 1 < section.size() ? section[pos + 1] : '\0';
    if (IsPlaceholder(c)) {
      *part += c;
    } else if (c == '.' && part == &layout.integer) {
      layout.point = true;
      part = &layout.decimals;
    } else if ((c == 'E' || c == 'e') && (next == '+' || next == '-')) {
      layout.scientific = true;
      layout.exponent_plus = next == '+';
      part = &layout.exponent;
      // Skips the sign as well, which belongs to the exponent mark.
      ++pos;
    } else if (c == ',' && part == &layout.integer && !layout.integer.empty()) {
      // A comma directly before a placeholder asks for grouping; otherwise it scales. "#,##0,"
      // does both: grouping and one division by 1000.
      if (IsPlaceholder(next)) {
        layout.thousands = true;
      } else {
        ++layout.scale;
      }
    } else if (c == '%') {
      ++layout.percent;
    } else if (c == '/' && !layout.integer.empty()) {
      layout.fraction = true;
    }
    ++pos;
  }
  return layout;
}

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                   1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};

// The table covers the common exponents with exact values; the rest go through pow.
double PowerOfTen(int exponent) {
  return exponent >= 0 && exponent <= 20 ? kPowersOfTen[exponent] : std::pow(10.0, exponent);
}

// `value` with `decimals` decimals, halves rounded away from zero as a
// spreadsheet rounds them (the shortest-digits conversion rounds them to even).
std::string Fixed(double value, int decimals) {
  const double factor = PowerOfTen(decimals);
  // 0.125 with two decimals becomes 12.5, then 13, then 0.13, where the conversion alone would
  // give 0.12. From 1e15 on the scaled value has hardly any fraction left to round, so it is
  // passed on as it is.
  if (decimals <= 15 && std::fabs(value) * factor < 1e15) value = std::round(value * factor) / factor;
  // Room for the longest text: 1e300 has 301 digits, and a point and 60 decimals bring it to 362.
  char buffer[400];
  const std::to_chars_result end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::min(decimals, 60));
  return std::string(buffer, end.ec == std::errc() ? end.ptr : buffer);
}

// The integer digits filled into their placeholders: missing leading digits
// show as 0 for "0", a blank for "?" and nothing for "#".
std::string IntegerText(std::string digits, const std::string& placeholders, bool thousands) {
  // A zero integer part counts as having no digits, so 0.5 shows ".5" under "#.0" and "0.5" under
  // "0.0", where the placeholder puts the zero back.
  if (digits == "0") digits.clear();
  std::string filled;
  // Only placeholders in excess of the digits are filled. Surplus digits all stay: 1234 under "0"
  // is still 1234.
  for (size_t i = 0; i + digits.size() < placeholders.size(); ++i) {
    if (placeholders[i] == '0') filled += '0';
    if (placeholders[i] == '?') filled += ' ';
  }
  filled += digits;
  if (!thousands) return filled;
  const size_t first = filled.find_first_not_of(' ');
  if (first == std::string::npos) return filled;
  std::string grouped = filled.substr(0, first);
  const size_t count = filled.size() - first;
  for (size_t i = 0; i < count; ++i) {
    // A comma goes in wherever a multiple of three digits is left: with 7 digits before the 2nd
    // and the 5th, as in 1,234,567. Filled zeros count too, so 5 under "0,000" gives "0,005".
    if (i > 0 && (count - i) % 3 == 0) grouped += ',';
    grouped += filled[first + i];
  }
  return grouped;
}

// Trailing zeros of the decimals: dropped under "#", blanks under "?".
std::string DecimalsText(std::string digits, const std::string& placeholders) {
  // Works from the right and stops at the first digit that must stay. `placeholders` needs a
  // character for each digit, which holds because the value was formatted with that many decimals.
  // 1.5 under "0.0##" arrives as "500" and leaves "5".
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '0' || placeholders[i] == '0') break;
    if (placeholders[i] == '#') {
      digits.erase(i, 1);
    } else {
      digits[i] = ' ';
    }
  }
  return digits;
}

// The finished texts of the parts, which Assemble then sets between the section's literals.
struct Pieces {
  std::string integer, decimals, exponent;
};

Pieces FixedPieces(double v, const DigitLayout& layout) {
  const std::string text = Fixed(v, static_cast<int>(layout.decimals.size()));
  const size_t point = text.find('.');
  Pieces pieces;
  pieces.integer = IntegerText(text.substr(0, point), layout.integer, layout.thousands);
  if (point != std::string::npos) pieces.decimals = DecimalsText(text.substr(point + 1), layout.decimals);
  return pieces;
}

Pieces ScientificPieces(double v, const DigitLayout& layout) {
  const int width = std::max<int>(1, static_cast<int>(layout.integer.size()));
  // A "#" among several integer placeholders makes the exponent a multiple of their number: 12345
  // under "##0.0E+0" gives 12.3E+3. Otherwise the integer part is filled to its width, so
  // "0.00E+00" gives 1.23E+04.
  const bool engineering = layout.integer.find('#') != std::string::npos && width > 1;
  int exponent = 0;
  // Zero has no logarithm and keeps exponent 0.
  if (v > 0) {
    exponent = static_cast<int>(std::floor(std::log10(v)));
    exponent = engineering ? static_cast<int>(std::floor(exponent / static_cast<double>(width))) * width
                           : exponent - (width - 1);
  }
  double mantissa = v / PowerOfTen(exponent);
  std::string text = Fixed(mantissa, static_cast<int>(layout.decimals.size()));
  // Rounding can lengthen the integer part: 9.996 under "0.00E+00" turns into 10.00, so the
  // exponent goes up to 1 and 0.9996 is formatted anew as 1.00.
  if (text.find('.') == std::string::npos ? text.size() > static_cast<size_t>(width)
                                          : text.find('.') > static_cast<size_t>(width)) {
    exponent += engineering ? width : 1;  // rounding carried into one more digit
    mantissa = v / PowerOfTen(exponent);
    text = Fixed(mantissa, static_cast<int>(layout.decimals.size()));
  }
  const size_t point = text.find('.');
  Pieces pieces;
  pieces.integer = IntegerText(text.substr(0, point), layout.integer, false);
  if (point != std::string::npos) pieces.decimals = DecimalsText(text.substr(point + 1), layout.decimals);
  // The sign is set apart so that the zeros land behind it: -5 under "00" becomes "E-05".
  std::string digits = std::to_string(std::abs(exponent));
  while (digits.size() < layout.exponent.size()) digits.insert(0, "0");
  pieces.exponent = std::string("E") + (exponent < 0 ? "-" : layout.exponent_plus ? "+" : "") + digits;
  return pieces;
}

// Fractions: the whole part, then numerator and denominator in their
// placeholder groups (a fixed denominator as written).
std::string FractionText(double v, std::string_view section) {
  std::vector<std::string> groups;  // placeholder or digit runs, in order
  std::string ignored;
  size_t slash_group = std::string::npos;
  for (size_t pos = 0; pos < section.size();) {
    if (TakeLiteral(section, pos, ignored)) continue;
    const char c = section[pos];
    // Plain digits count only after the slash, where they spell a fixed denominator such as the 8
    // of "# ?/8".
    const bool digitish = IsPlaceholder(c) || (c >= '1' && c <= '9' && slash_group != std::string::npos);
    if (digitish) {
      if (pos == 0 || !(IsPlaceholder(section[pos - 1]) || (section[pos - 1] >= '0' && section[pos - 1] <= '9'))) {
        groups.emplace_back();
      }
      groups.back() += c;
    } else if (c == '/' && slash_group == std::string::npos) {
      // The number of groups before the slash is also the index of the denominator group: 2 for "#
      // ?/8".
      slash_group = groups.size();
    }
    ++pos;
  }
  if (slash_group == std::string::npos || slash_group == 0 || slash_group >= groups.size()) return Fixed(v, 0);
  const std::string& denominator_group = groups[slash_group];
  // Two groups before the slash mean a whole part and a numerator. With only one, the fraction
  // takes the full value: 2.5 under "?/?" is 5/2.
  const bool has_whole = slash_group >= 2;
  double whole = has_whole ? std::floor(v) : 0;
  const double part = v - whole;
  long long best_n = 0, best_d = 1;
  if (denominator_group.find_first_not_of("0123456789") == std::string::npos) {
    best_d = std::stoll(denominator_group);
    // A fixed denominator is not reduced: 0.5 under "# ?/8" shows 4/8.
    best_n = std::llround(part * static_cast<double>(best_d));
  } else {
    // Up to three digits, as spreadsheets offer: the search stays short.
    const long long max_d = static_cast<long long>(std::pow(10, std::min<size_t>(denominator_group.size(), 3))) - 1;
    // Larger than any possible error, so the first denominator is taken in any case.
    double best_error = 2;
    for (long long d = 1; d <= max_d; ++d) {
      const long long n = std::llround(part * static_cast<double>(d));
      const double error = std::fabs(part - static_cast<double>(n) / static_cast<double>(d));
      // The strict comparison keeps the smallest of equally good denominators, so 0.5 gives 1/2
      // and not 2/4.
      if (error < best_error) best_error = error, best_n = n, best_d = d;
    }
  }
  // A part that rounds up to a full unit moves into the whole: 2.97 under "# ?/?" finds 1/1, and
  // the whole becomes 3.
  if (has_whole && best_n == best_d) whole += 1, best_n = 0;
  std::string text = has_whole && whole > 0 ? Fixed(whole, 0) + " " : "";
  return text + std::to_string(best_n) + "/" + std::to_string(best_d);
}

// The section's literals with the pieces at the places of their parts.
std::string Assemble(std::string_view section, const DigitLayout& layout, const Pieces& pieces) {
  // This second walk has to recognise the same marks as ScanLayout, or the pieces would land in
  // the wrong places. Here the literals go straight into the output.
  std::string out;
  bool integer_done = false;
  bool in_exponent = false;
  for (size_t pos = 0; pos < section.size();) {
    if (TakeLiteral(section, pos, out)) continue;
    const char c = section[pos];
    const char next = pos + 1 < section.size() ? section[pos + 1] : '\0';
    if (IsPlaceholder(c) || c == ',') {
      // The first placeholder brings the complete integer text; later ones and the commas print
      // nothing.
      if (!integer_done && !in_exponent && IsPlaceholder(c)) {
        out += pieces.integer;
        integer_done = true;
      }
    } else if (c == '.' && layout.point && !in_exponent) {
      // A section such as ".00" has no integer placeholder, so the integer digits go in here: 12.5
      // gives "12.50".
      if (!integer_done) out += pieces.integer;
      integer_done = true;
      out += '.';
      out += pieces.decimals;
      // the decimal placeholders that follow are filled already
      while (pos + 1 < section.size() && IsPlaceholder(section[pos + 1])) ++pos;
    } else if ((c == 'E' || c == 'e') && (next == '+' || next == '-') && layout.scientific) {
      out += pieces.exponent;
      // The exponent piece is already padded, so the placeholders after it must print nothing.
      in_exponent = true;
      ++pos;
    } else {
      out += c;
    }
    ++pos;
  }
  return out;
}

}  // namespace

std::string FormatDigits(double value, std::string_view section, bool minus) {
  const DigitLayout layout = ScanLayout(section);
  // The helpers work on the magnitude; the sign is added at the end, and only if `minus` asks for
  // it. Each percent sign multiplies by 100 and each scaling comma divides by 1000: 0.25 under
  // "0%" is laid out as 25.
  double v = std::fabs(value) * PowerOfTen(2 * layout.percent) / PowerOfTen(3 * layout.scale);
  std::string sign = minus && value < 0 ? "-" : "";
  if (layout.fraction) return sign + FractionText(v, section);
  if (v >= 1e300) v = 1e300;  // the text stays a few hundred digits long
  const Pieces pieces = layout.scientific ? ScientificPieces(v, layout) : FixedPieces(v, layout);
  return sign + Assemble(section, layout, pieces);
}

}  // namespace xls::model::format_parts
