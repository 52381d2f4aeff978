// The date-time reader of the typed cell text conversion under locale
// settings taken from the input, every one of them varied: the first byte
// gives the currency formats, then up to ten texts separated by 0x1F give
// the separators, date and time patterns, AM/PM strings and currency string,
// and the rest is the text read. A date found must be a finite serial in the
// range a worksheet holds, and the reader's quick checks refuse nothing the
// full reading reads: the same serial, bit for bit, with them as without.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "fuzz/locale_input.h"
#include "xls/text/date_parser.h"
#include "xls/text/number_reading.h"
#include "xls/model/locale_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input;
  const xls::model::LocaleSettings locale = fuzz_input::LocaleFromInput(data, size, input);
  const std::optional<double> serial = xls::text::ParseDateTime(input, locale);
  // Years 100 to 9999 are what a worksheet can hold (-657434 to 2958465 days).
  if (serial && (!std::isfinite(*serial) || *serial < -657435 || *serial > 2958466)) __builtin_trap();
  const std::optional<double> fully = xls::text::ParseDateTimeFully(input, locale);
  if (serial.has_value() != fully.has_value()) __builtin_trap();
  if (serial && std::memcmp(&*serial, &*fully, sizeof(double)) != 0) __builtin_trap();
  (void)xls::text::ReadLocaleNumber(input, locale.decimal_separator);
  return 0;
}
