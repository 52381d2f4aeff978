/*
 * Turns a cell value and its number format into the text the cell shows. A number's format is
 * split at its semicolons, one section is chosen by sign or bracketed condition, and that section
 * goes to the general, date-time or digits formatter. Texts use only a text section, while
 * Booleans and errors ignore the format. The sections and conditions passed between the steps are
 * views into the caller's format string, so that string must outlive the call; no other state is
 * shared.
 */
#include "xls/model/number_format_display.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "xls/model/number_format_parts.h"

namespace xls::model {
namespace {

using format_parts::Lower;

constexpr double kDaysTo10000 = 2958466;  // serial of 1 January 10000

// The sections of a format, split at the semicolons outside its literals.
std::vector<std::string_view> SplitSections(std::string_view format) {
  // There is at least one section, even for an empty format, so callers may read sections[0]
  // unchecked. A trailing semicolon gives an empty last section: "0;" yields "0" and "".
  std::vector<std::string_view> sections;
  size_t start = 0;
  bool quoted = false;
  bool bracket = false;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (quoted) {
      quoted = c != '"';
    } else if (bracket) {
      bracket = c != ']';
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[') {
      bracket = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      // The character after one of these belongs to it, so the semicolon in "\;" does not split.
      ++i;
    } else if (c == ';') {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(format.substr(start));
  return sections;
}

// `op` views the format string. Any operator not listed in Holds, "=" among them, tests for
// equality.
struct Condition {
  std::string_view op;
  double operand = 0;
  bool Holds(double v) const {
    if (op == "<") return v < operand;
    if (op == "<=") return v <= operand;
    if (op == ">") return v > operand;
    if (op == ">=") return v >= operand;
    if (op == "<>") return v != operand;
    return v == operand;
  }
};

// The [<op>number] bracket of a section, if it has one.
std::optional<Condition> SectionCondition(std::string_view section) {
  for (size_t open = section.find('['); open != std::string_view::npos; open = section.find('[', open + 1)) {
    const size_t close = section.find(']', open);
    if (close == std::string_view::npos) break;
    const std::string_view inner = section.substr(open + 1, close - open - 1);
    // A bracket of operators alone gives npos here, which is cut to the length so the number parse
    // starts at the end and fails. "[>=100]" gives 2 and then 100; "[Red]" gives 0 and the search
    // moves on to the next bracket.
    const size_t op_length = std::min(inner.find_first_not_of("<>="), inner.size());
    if (op_length == 0) continue;
    double number = 0;
    const char* first = inner.data() + op_length;
    // std::from_chars accepts a minus sign but no plus sign, so a plus is stepped over first.
    if (first < inner.data() + inner.size() && *first == '+') ++first;
    if (std::from_chars(first, inner.data() + inner.size(), number).ec != std::errc()) continue;
    return Condition{inner.substr(0, op_length), number};
  }
  return std::nullopt;
}

struct ChosenSection {
  std::string_view text;
  double value;
  bool minus;  // the section shows no sign of its own
};

// Only the first three sections can serve numbers; a fourth is for texts. Without conditions, -5
// under "0;(0)" takes the second section as 5 with `minus` false, so the section's own brackets
// mark the sign.
ChosenSection ChooseSection(const std::vector<std::string_view>& sections, double value) {
  const size_t numeric = std::min<size_t>(sections.size(), 3);
  const std::optional<Condition> first = SectionCondition(sections[0]);
  const std::optional<Condition> second = numeric > 1 ? SectionCondition(sections[1]) : std::nullopt;
  if (first || second) {
    for (size_t i = 0; i < numeric; ++i) {
      const std::optional<Condition> condition = SectionCondition(sections[i]);
      // A section without a condition accepts whatever earlier ones refused. With
      // "[<10]0;[<100]0.0;0.00", 50 fails the first, meets the second and stops there. The value
      // keeps its sign on this path.
      if (!condition || condition->Holds(value)) return {sections[i], value, true};
    }
    return {sections[numeric - 1], value, true};
  }
  if (value < 0 && numeric >= 2) return {sections[1], -value, false};
  if (value == 0 && numeric >= 3) return {sections[2], value, true};
  return {sections[0], value, true};
}

// Position of the unquoted word "General" in the section, or npos.
size_t FindGeneral(std::string_view section) {
  // Adding 7 to `i`, rather than subtracting it from the size, keeps a section shorter than the
  // word from wrapping the unsigned bound.
  for (size_t i = 0; i + 7 <= section.size(); ++i) {
    // Quoted text is jumped over, so the word inside quotes is no match; an unclosed quote ends
    // the search.
    if (section[i] == '"') {
      const size_t close = section.find('"', i + 1);
      if (close == std::string_view::npos) return std::string_view::npos;
      i = close;
      continue;
    }
    bool match = true;
    for (size_t k = 0; k < 7 && match; ++k) match = Lower(section[i + k]) == "general"[k];
    if (match) return i;
  }
  return std::string_view::npos;
}

std::string TrimFraction(std::string text) {
  // Without a point the zeros are part of the integer: "120" stays, while "1.500" becomes "1.5"
  // and "2.000" becomes "2".
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// The general format: at most ten significant digits in eleven characters,
// scientific beyond them.
std::string GeneralNumber(double value) {
  // Zero has to leave here: it lies below 1e-9 and would otherwise come out as "0E+00". Negative
  // zero also loses its sign this way.
  if (value == 0 || !std::isfinite(value)) return "0";
  const double magnitude = std::fabs(value);
  char buffer[64];
  if (magnitude >= 1e11 || magnitude < 1e-9) {
    const std::to_chars_result end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 5);
    const std::string text(buffer, end.ptr);
    const size_t e = text.find('e');
    // Skips the "e" and the sign, which is put back below. 1.5e12 is written as "1.50000e+12" and
    // ends as "1.5E+12".
    std::string exponent = text.substr(e + 2);
    while (exponent.size() > 2 && exponent[0] == '0') exponent.erase(0, 1);
    if (exponent.size() < 2) exponent.insert(0, "0");
    return TrimFraction(text.substr(0, e)) + "E" + text[e + 1] + exponent;
  }
  // Whole numbers of up to ten digits need no rounding, and the bound keeps the cast within long
  // long.
  if (magnitude < 1e10 && value == std::trunc(value)) {
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    return std::string(buffer, end.ptr);
  }
  // 1234.5678912 has 4 integer digits, leaving 6 decimals: 1234.567891. Below 1 the leading zero
  // counts as a digit, leaving 9; from 1e10 on there are 11 digits and the max keeps the decimals
  // at 0.
  const int integer_digits = magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 1;
  const int decimals = std::max(0, 10 - integer_digits);
  // Halves away from zero, as a spreadsheet rounds its decimal digits.
  const double factor = std::pow(10.0, decimals);
  const double rounded = std::round(value * factor) / factor;
  const std::to_chars_result end =
      std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, decimals);
  return TrimFraction(std::string(buffer, end.ptr));
}

// A section that shows the general format among literals.
std::string GeneralSection(std::string_view section, size_t at, const ChosenSection& chosen) {
  std::string out;
  for (size_t pos = 0; pos < section.size();) {
    if (pos == at) {
      out += GeneralNumber(chosen.minus ? chosen.value : std::fabs(chosen.value));
      pos += 7;
    } else if (!format_parts::TakeLiteral(section, pos, out)) {
      // A character that is no literal is copied as it stands, which also moves `pos` on so the
      // loop ends.
      out += section[pos++];
    }
  }
  return out;
}

// A text put into a text section: its literals with the text at each "@".
std::string TextSection(std::string_view section, const std::string& text) {
  std::string out;
  for (size_t pos = 0; pos < section.size();) {
    // TakeLiteral consumes a quoted or escaped "@" whole, so only a bare one is replaced by the
    // text.
    if (section[pos] == '@') {
      out += text;
      ++pos;
    } else if (!format_parts::TakeLiteral(section, pos, out)) {
      out += section[pos++];
    }
  }
  return out;
}

}  // namespace

std::string FormatNumber(double value, std::string_view format, bool date1904) {
  if (!std::isfinite(value)) return "#NUM!";
  if (format.empty()) return GeneralNumber(value);
  const std::vector<std::string_view> sections = SplitSections(format);
  const ChosenSection chosen = ChooseSection(sections, value);
  if (const size_t at = FindGeneral(chosen.text); at != std::string_view::npos) {
    return GeneralSection(chosen.text, at, chosen);
  }
  if (format_parts::IsDateTimeSection(chosen.text)) {
    // A date shows without the sign of its section; a serial before the
    // first day or after the year 9999 is no date.
    const double serial = value + (date1904 ? 1462 : 0);
    // The shifted serial is tested, but a refused value is shown unshifted. With `date1904`, 0
    // becomes 1462 and passes, while 2957004 becomes 2958466 and is shown as a plain number.
    if (!(serial >= 0 && serial < kDaysTo10000)) return GeneralNumber(value);
    return format_parts::FormatDateTime(serial, chosen.text);
  }
  return format_parts::FormatDigits(chosen.value, chosen.text, chosen.minus);
}

std::string DisplayedText(const Variant& value, std::string_view format, bool date1904) {
  switch (value.kind()) {
    case Variant::Kind::kNumber:
    case Variant::Kind::kDateTime:
      return FormatNumber(value.AsNumber(), format, date1904);
    case Variant::Kind::kBoolean:
      return value.AsBoolean() ? "TRUE" : "FALSE";
    case Variant::Kind::kError:
      return std::string(ErrorText(value.AsError()));
    case Variant::Kind::kText: {
      const std::vector<std::string_view> sections = SplitSections(format);
      // A fourth section governs texts even without an "@": under "0;0;0;" it is empty and the
      // text shows as nothing. With two or three sections the text is shown unchanged.
      if (sections.size() >= 4) return TextSection(sections[3], value.AsText());
      if (sections.size() == 1 && sections[0].find('@') != std::string_view::npos) {
        return TextSection(sections[0], value.AsText());
      }
      return value.AsText();
    }
    case Variant::Kind::kEmpty:
      break;
  }
  return "";
}

}  // namespace xls::model
