// The locale number reader against a reference reading of the same text:
// the text rebuilt character by character in the "C" form and read by
// from_chars alone, without the reader's short cut for plain decimals.
// Both must agree whether the text is a number, and on its double bit for
// bit (so a "-0" stays a negative zero). The input up to its first 0x1F is
// the decimal separator ("." without one), the rest the text read.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "xls/text/number_reading.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks, sign, digits with at most one separator, an optional exponent,
// blanks: rebuilt as from_chars reads it.
std::optional<double> ReferenceReading(std::string_view text, std::string_view decimal_separator) {
  size_t i = 0;
  size_t end = text.size();
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  if (i == end) return std::nullopt;
  std::string canonical;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  size_t digits = 0;
  bool seen_separator = false;
  while (i < end) {
    if (IsDigit(text[i])) {
      canonical += text[i++];
      ++digits;
    } else if (!seen_separator && !decimal_separator.empty() && text.substr(i).starts_with(decimal_separator)) {
      canonical += '.';
      seen_separator = true;
      i += decimal_separator.size();
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    canonical += 'e';
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) canonical += text[i++];
    size_t exponent_digits = 0;
    for (; i < end && IsDigit(text[i]); ++exponent_digits) canonical += text[i++];
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != end) return std::nullopt;
  double value = 0;
  const char* last = canonical.data() + canonical.size();
  const auto [ptr, ec] = std::from_chars(canonical.data(), last, value, std::chars_format::general);
  if (ec != std::errc() || ptr != last || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view separator = ".";
  std::string_view text = input;
  if (const size_t cut = input.find('\x1f'); cut != std::string_view::npos) {
    separator = input.substr(0, cut);
    text = input.substr(cut + 1);
  }
  const std::optional<double> read = xls::text::ReadLocaleNumber(text, separator);
  const std::optional<double> reference = ReferenceReading(text, separator);
  if (read.has_value() != reference.has_value()) __builtin_trap();
  if (read && !SameBits(*read, *reference)) __builtin_trap();
  return 0;
}
