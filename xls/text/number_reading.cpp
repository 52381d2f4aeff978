/*
 * Checks a text against the number grammar in one pass while copying it with '.' as the decimal
 * separator, then lets std::from_chars convert the copy; anything left unread means no number.
 */
#include "xls/text/number_reading.h"

#include <charconv>
#include <cmath>
#include <string>

namespace xls::text {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> ReadLocaleNumber(std::string_view text, std::string_view decimal_separator) {
  size_t i = 0;
  size_t end = text.size();
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  if (i == end) return std::nullopt;

  // Rebuilt in the "C" form that from_chars reads, whatever the locale's separator.
  std::string canonical;  // numbers fit its inline buffer; texts are mostly refused at their first character
  bool negative = false;
  // The sign stays out of the copy, since from_chars refuses a leading '+', and is applied at the
  // end: with separator ",", "-1,5e3" is copied as "1.5e3" and returns -1500.
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  size_t digits = 0;
  bool seen_separator = false;
  while (i < end) {
    if (IsDigit(text[i])) {
      canonical += text[i++];
      ++digits;
    } else if (!seen_separator && !decimal_separator.empty() && text.substr(i).starts_with(decimal_separator)) {
      canonical += '.';
      seen_separator = true;
      // The separator may be several bytes long, yet becomes one '.'.
      i += decimal_separator.size();
    } else {
      break;
    }
  }
  // Refuses a lone sign or separator; "5," and ",5" pass under a comma locale.
  if (digits == 0) return std::nullopt;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    canonical += 'e';
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) canonical += text[i++];
    size_t exponent_digits = 0;
    while (i < end && IsDigit(text[i])) {
      canonical += text[i++];
      ++exponent_digits;
    }
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != end) return std::nullopt;

  double value = 0;
  const char* first = canonical.data();
  const char* last = first + canonical.size();
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // An overflow such as "1e999" arrives here as an error code.
  if (ec != std::errc() || ptr != last || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace xls::text
