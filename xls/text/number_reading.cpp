#include "xls/text/number_reading.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace xls::text {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What the scan of a number's text found: its digits as one integer (while
// at most 19 of them), how many there are and how many follow the decimal
// separator, where that separator stands, and whether an exponent follows.
struct ScannedNumber {
  uint64_t mantissa = 0;
  int digits = 0;
  int fraction_digits = 0;
  size_t separator_at = std::string_view::npos;  // in the scanned body
  bool has_exponent = false;
};

// Scans `body` (the text without blanks and sign) as digits with at most
// one decimal separator and an optional exponent; none when it is not one.
// `rest` is `body` with the blanks after it: a separator that runs on into
// them ends the reading, as it always has.
std::optional<ScannedNumber> Scan(std::string_view body, std::string_view rest, std::string_view decimal_separator) {
  ScannedNumber n;
  size_t i = 0;
  const size_t end = body.size();
  const auto take_digits = [&] {
    const size_t start = i;
    for (; i < end && IsDigit(body[i]); ++i) {
      if (n.digits < 19) n.mantissa = n.mantissa * 10 + static_cast<uint64_t>(body[i] - '0');
      ++n.digits;
    }
    return static_cast<int>(i - start);
  };
  take_digits();
  // The separator is looked for past the digits only, so one that starts
  // with a digit never matches.
  if (i < end && !decimal_separator.empty() && body[i] == decimal_separator.front() &&
      rest.substr(i).starts_with(decimal_separator)) {
    if (i + decimal_separator.size() > end) return std::nullopt;
    n.separator_at = i;
    i += decimal_separator.size();
    n.fraction_digits = take_digits();
  }
  if (n.digits == 0) return std::nullopt;
  if (i < end && (body[i] == 'e' || body[i] == 'E')) {
    n.has_exponent = true;
    ++i;
    if (i < end && (body[i] == '+' || body[i] == '-')) ++i;
    const size_t exponent_start = i;
    while (i < end && IsDigit(body[i])) ++i;
    if (i == exponent_start) return std::nullopt;
  }
  if (i != end) return std::nullopt;
  return n;
}

// The value when the scanned digits and a power of ten are both exact
// doubles: one correctly rounded division then gives the correctly rounded
// value, the one from_chars gives too.
std::optional<double> ExactValue(const ScannedNumber& n) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr uint64_t kExactIntegers = uint64_t{1} << 53;
  if (n.has_exponent || n.digits > 19 || n.mantissa > kExactIntegers || n.fraction_digits > 22) return std::nullopt;
  return static_cast<double>(n.mantissa) / kPowersOfTen[n.fraction_digits];
}

// The value of a scanned body by from_chars, on its "C" form.
std::optional<double> ValueFromChars(std::string_view body, const ScannedNumber& n, std::string_view decimal_separator) {
  std::string canonical(body);
  if (n.separator_at != std::string_view::npos) canonical.replace(n.separator_at, decimal_separator.size(), ".");
  double value = 0;
  const char* first = canonical.data();
  const char* last = first + canonical.size();
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec != std::errc() || ptr != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> ReadLocaleNumber(std::string_view text, std::string_view decimal_separator) {
  size_t i = 0;
  size_t end = text.size();
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  if (i == end) return std::nullopt;

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  const std::string_view rest = text.substr(i);
  const std::string_view body = rest.substr(0, end - i);
  const std::optional<ScannedNumber> scanned = Scan(body, rest, decimal_separator);
  if (!scanned) return std::nullopt;
  std::optional<double> value = ExactValue(*scanned);
  if (!value) value = ValueFromChars(body, *scanned, decimal_separator);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

}  // namespace xls::text
