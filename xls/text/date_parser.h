#pragma once
// Our own locale-aware date-time parser, returning the OLE day serial (days
// since 30 December 1899, the time of day as the fraction).
//
// Accepted (blanks around and between the parts allowed):
//   date                 year-month-day with "-", "/", "." or the locale's
//                        date separator (a 3- or 4-digit year first), or the
//                        locale's date order with one of those separators and
//                        the year last (4 digits, or 2 where the locale
//                        writes the year last; a year-first locale reads
//                        year-last dates as month/day/year);
//   time                 H:mm or H:mm:ss with ":" or the locale's time
//                        separator, with an optional AM/PM (the locale's
//                        strings or "AM"/"PM", before or after the time);
//   date time            both, separated by blanks.
// Impossible dates and times (month 13, 30 February, 24:00) are rejected.
// Two-digit years: 00-29 are 2000-2029, 30-99 are 1930-1999.

#include <optional>
#include <string_view>

#include "xls/model/locale_settings.h"

namespace xls::text {

// The OLE date serial of `text`, or none when it is not a date-time text.
std::optional<double> ParseDateTime(std::string_view text, const model::LocaleSettings& locale);

// The glance ParseDateTime starts with: false when `text`, after blanks,
// starts with neither a digit nor an AM/PM mark, so it cannot be a date-time.
bool MayBeDateTime(std::string_view text, const model::LocaleSettings& locale);
// ParseDateTime without its quick refusals, for checking that they refuse
// nothing the reader would accept.
std::optional<double> ParseDateTimeFully(std::string_view text, const model::LocaleSettings& locale);

// The OLE day serial of a calendar date (proleptic Gregorian); no checks.
double OleDateSerial(int year, int month, int day);

}  // namespace xls::text
