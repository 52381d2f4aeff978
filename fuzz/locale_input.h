#pragma once
// Locale settings taken from a fuzz input, every one of them varied: the
// first byte gives the currency formats, then up to nine texts ended by
// 0x1F give the date and time separators, the short date and time
// patterns, the AM and PM strings, the decimal and thousand separators and
// the currency string. What follows is left in `rest`.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xls/model/locale_settings.h"

namespace fuzz_input {

// Cuts the next 0x1F-ended piece off `input`; none when no 0x1F is left.
inline std::optional<std::string> NextPiece(std::string_view& input) {
  const std::size_t end = input.find('\x1f');
  if (end == std::string_view::npos) return std::nullopt;
  std::string piece(input.substr(0, end));
  input.remove_prefix(end + 1);
  return piece;
}

// `size` must be at least 1.
inline xls::model::LocaleSettings LocaleFromInput(const uint8_t* data, size_t size, std::string_view& rest) {
  xls::model::LocaleSettings locale;
  locale.currency_format = data[0] & 3;
  locale.negative_currency_format = (data[0] >> 2) & 15;
  locale.currency_decimals = data[0] >> 6;
  rest = std::string_view(reinterpret_cast<const char*>(data + 1), size - 1);
  for (std::string* field : {&locale.date_separator, &locale.time_separator, &locale.short_date_format,
                             &locale.short_time_format, &locale.time_am_string, &locale.time_pm_string,
                             &locale.decimal_separator, &locale.thousand_separator, &locale.currency_string}) {
    std::optional<std::string> piece = NextPiece(rest);
    if (!piece) break;
    *field = std::move(*piece);
  }
  return locale;
}

}  // namespace fuzz_input
