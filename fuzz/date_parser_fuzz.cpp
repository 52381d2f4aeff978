// The date-time reader of the typed cell text conversion under locale
// settings taken from the input, every one of them varied: the first byte
// gives the currency formats, then up to ten texts separated by 0x1F give
// the separators, date and time patterns, AM/PM strings and currency string,
// and the rest is the text read. A date found must be a finite serial in the
// range a worksheet holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xls/text/date_parser.h"
#include "xls/text/number_reading.h"
#include "xls/model/locale_settings.h"

namespace {

// Cuts the next 0x1F-ended piece off `input`; none when no 0x1F is left.
std::optional<std::string> Next(std::string_view& input) {
  const std::size_t end = input.find('\x1f');
  if (end == std::string_view::npos) return std::nullopt;
  std::string piece(input.substr(0, end));
  input.remove_prefix(end + 1);
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  xls::model::LocaleSettings locale;
  locale.currency_format = data[0] & 3;
  locale.negative_currency_format = (data[0] >> 2) & 15;
  locale.currency_decimals = data[0] >> 6;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  for (std::string* field : {&locale.date_separator, &locale.time_separator, &locale.short_date_format,
                             &locale.short_time_format, &locale.time_am_string, &locale.time_pm_string,
                             &locale.decimal_separator, &locale.thousand_separator, &locale.currency_string}) {
    std::optional<std::string> piece = Next(input);
    if (!piece) break;
    *field = std::move(*piece);
  }
  const std::optional<double> serial = xls::text::ParseDateTime(input, locale);
  // Years 100 to 9999 are what a worksheet can hold (-657434 to 2958465 days).
  if (serial && (!std::isfinite(*serial) || *serial < -657435 || *serial > 2958466)) __builtin_trap();
  (void)xls::text::ReadLocaleNumber(input, locale.decimal_separator);
  return 0;
}
