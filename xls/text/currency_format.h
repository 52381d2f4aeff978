#pragma once
// The number format of a currency amount, built from the locale's currency
// string, currency format (0-3), negative currency format (0-15, the Windows
// numbering) and currency decimals. The currency string goes in unquoted.

#include <string>

#include "xls/model/locale_settings.h"

namespace xls::text {

// `with_decimals`: the amount was written with a decimal part, so the format
// shows the locale's number of currency decimals.
std::string CurrencyFormat(const model::LocaleSettings& locale, bool with_decimals);

}  // namespace xls::text
