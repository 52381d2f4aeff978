/*
 * Exercises ParseDateTime through one table of texts and OleDateSerial through a few fixed dates.
 * A row pairs a text and a locale with the serial it must give, whole days plus the time as a
 * fraction of a day, or with nullopt when the text must be refused. The locale builders start from
 * a default LocaleSettings and override some fields, so a change to those defaults can shift the
 * expected results of many rows. The second test pins the day count that the table's serials rest
 * on.
 */
#include "xls/text/date_parser.h"

#include <gtest/gtest.h>

#include <optional>

namespace xls::text {
namespace {

using model::LocaleSettings;

// Follows from 2000-01-01 being 36526: 24 years with 6 leap days add 8766, which gives 45292 for
// 2024-01-01, and four more days give 45296.
constexpr double kJan5_2024 = 45296;  // 2024-01-05

// The divisor is a double, so the fraction survives: 10:30 is 37800 / 86400.0 = 0.4375, where an
// integer division would give 0.
double Time(int h, int m, int s = 0) { return (h * 3600 + m * 60 + s) / 86400.0; }

// Relies on the defaults being a year-first date order, ':' between hours and minutes, and 上午/下午
// as meridiem marks.
LocaleSettings Chinese() { return LocaleSettings{}; }

// Month first. The separators stay at their defaults, since the two formats and the meridiem marks
// are what set these rows apart.
LocaleSettings UnitedStates() {
  LocaleSettings s;
  s.short_date_format = "M/d/yyyy";
  s.short_time_format = "h:mm AMPM";
  s.time_am_string = "AM";
  s.time_pm_string = "PM";
  return s;
}

// Day first, with '.' as both date and thousand separator. The time settings keep their defaults,
// which is why "23:59:59" is still expected to read here.
LocaleSettings German() {
  LocaleSettings s;
  s.short_date_format = "dd.MM.yyyy";
  s.date_separator = ".";
  s.decimal_separator = ",";
  s.thousand_separator = ".";
  return s;
}

// A locale that writes times with dots (so "12.30" parses as a time).
LocaleSettings DottedTime() {
  // Starting from German() makes '.' separate both dates and times, so "5.1.2024 14.30" has to be
  // split into 5 January and 14:30.
  LocaleSettings s = German();
  s.time_separator = ".";
  s.short_time_format = "H.mm";
  return s;
}

struct Case {
  const char* text;
  LocaleSettings locale;
  // An optional rather than a marker value, because 0.0 ("0:00", "1899-12-30") and negative
  // serials are valid results.
  std::optional<double> expected;
};

TEST(DateParserTest, AcceptsDatesTimesAndBothAndRejectsTheRest) {
  // Before day 0 the time moves the serial further from zero: 1899-12-29 is day -1, and 06:00
  // makes it -1.25, not -0.75. Twelve o'clock is the other special case, with 12:00 AM giving 0.0
  // and 12:00 PM giving 0.5.
  const Case cases[] = {
      // Year-month-day with every separator, whatever the locale's order.
      {"2024-01-05", Chinese(), kJan5_2024},
      {"2024/1/5", Chinese(), kJan5_2024},
      {"2024.1.5", Chinese(), kJan5_2024},
      {"2024-1-5", UnitedStates(), kJan5_2024},
      {"2024.01.05", German(), kJan5_2024},
      // The locale's order with the year last.
      {"1/5/2024", UnitedStates(), kJan5_2024},
      {"1/5/24", UnitedStates(), kJan5_2024},
      {"5.1.2024", German(), kJan5_2024},
      {"05.01.24", German(), kJan5_2024},
      {"1/5/2024", Chinese(), kJan5_2024},  // year-first locale: month/day/year
      // Date and time.
      {"2024-01-05 10:30:00", Chinese(), kJan5_2024 + Time(10, 30)},
      {"2024-01-05 10:30:15", Chinese(), kJan5_2024 + Time(10, 30, 15)},
      {"  2024/1/5   9:05  ", Chinese(), kJan5_2024 + Time(9, 5)},
      {"1/5/2024 3:45 PM", UnitedStates(), kJan5_2024 + Time(15, 45)},
      {"1/5/2024 12:10 am", UnitedStates(), kJan5_2024 + Time(0, 10)},
      {"2024/1/5 下午 3:45", Chinese(), kJan5_2024 + Time(15, 45)},
      {"5.1.2024 14.30", DottedTime(), kJan5_2024 + Time(14, 30)},
      // Time alone.
      {"9:30", Chinese(), Time(9, 30)},
      {"23:59:59", Chinese(), Time(23, 59, 59)},
      {"0:00", Chinese(), 0.0},
      {"12:00 PM", UnitedStates(), Time(12, 0)},
      {"12:00 AM", UnitedStates(), 0.0},
      {"上午 11:15", Chinese(), Time(11, 15)},
      {"下午3:45", Chinese(), Time(15, 45)},
      {"pm 3:45", UnitedStates(), Time(15, 45)},
      {"PM 3:45", Chinese(), Time(15, 45)},
      {"12.30", DottedTime(), Time(12, 30)},
      // Calendar limits.
      {"2024-02-29", Chinese(), 45351.0},
      {"1899-12-30", Chinese(), 0.0},
      {"1900-01-01", Chinese(), 2.0},
      {"1899-12-29 06:00", Chinese(), -1.25},
      // The database's own form and its near misses, which the general
      // reader judges: the same answers.
      {"2024-01-05 23:59:59", German(), kJan5_2024 + Time(23, 59, 59)},
      {"2024-01-05 00:00", UnitedStates(), kJan5_2024},
      {"2024-01-05 10:30 PM", UnitedStates(), kJan5_2024 + Time(22, 30)},
      {" 2024-01-05", Chinese(), kJan5_2024},
      {"2024-01-05  10:30", Chinese(), kJan5_2024 + Time(10, 30)},
      {"2024-01-05 9:30", Chinese(), kJan5_2024 + Time(9, 30)},
      {"2024-01-05 10:30:00 ", Chinese(), kJan5_2024 + Time(10, 30)},
      {"2024-01-05 24:00:00", Chinese(), std::nullopt},
      {"2024-01-05 10:60", Chinese(), std::nullopt},
      {"2024-01-05 10:30:60", Chinese(), std::nullopt},
      {"2024-01-05T10:30:00", Chinese(), std::nullopt},
      {"1900-02-29", Chinese(), std::nullopt},
      {"0099-01-05", Chinese(), std::nullopt},
      // Rejected.
      {"", Chinese(), std::nullopt},
      {"abc", Chinese(), std::nullopt},
      {"12", Chinese(), std::nullopt},
      {"2024-13-01", Chinese(), std::nullopt},
      {"2023-02-29", Chinese(), std::nullopt},
      {"2024-02-30", Chinese(), std::nullopt},
      {"2024-04-31", Chinese(), std::nullopt},
      {"2024-00-10", Chinese(), std::nullopt},
      {"2024-01-00", Chinese(), std::nullopt},
      {"2024-01/05", Chinese(), std::nullopt},
      {"2024-01-05x", Chinese(), std::nullopt},
      {"2024-01-05 25:00", Chinese(), std::nullopt},
      {"2024-01-05 10", Chinese(), std::nullopt},
      {"24:00", Chinese(), std::nullopt},
      {"10:60", Chinese(), std::nullopt},
      {"10:30:60", Chinese(), std::nullopt},
      {"13:00 PM", UnitedStates(), std::nullopt},
      {"1.2.3", Chinese(), std::nullopt},
      {"12.30", Chinese(), std::nullopt},
      {"1/5", UnitedStates(), std::nullopt},
      {"1/5/24", Chinese(), std::nullopt},
      {"1.30.15", Chinese(), std::nullopt},
      {"24/1/5", Chinese(), std::nullopt},
      {"13/13/2024", UnitedStates(), std::nullopt},
      {"31.02.2024", German(), std::nullopt},
      {"99999-01-01", Chinese(), std::nullopt},
      {"-5", Chinese(), std::nullopt},
      // Texts that do not start with a digit or a meridiem mark.
      {"Apr 5 2024", UnitedStates(), std::nullopt},
      {"第2期 2024-01-05", Chinese(), std::nullopt},
      {"下午好 3:45", Chinese(), std::nullopt},
      {"x9:30", Chinese(), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> got = ParseDateTime(c.text, c.locale);
    // Tests whether a value is present, not whether it is nonzero, so rows expecting 0.0 take this
    // branch too.
    if (c.expected) {
      EXPECT_TRUE(got.has_value()) << '"' << c.text << '"';
      // EXPECT_TRUE lets the loop go on after a failure, so the value must be checked before it is
      // read. The tolerance of 1e-9 day is about 0.09 ms, far below the one second that the texts
      // can tell apart.
      if (got) EXPECT_NEAR(*got, *c.expected, 1e-9) << '"' << c.text << '"';
    } else {
      EXPECT_FALSE(got.has_value()) << '"' << c.text << "\" gave " << got.value_or(0);
    }
  }
}

// 1900-03-01 is 61 because February 1900 has 28 days: 1 January is 2, 28 February is 60. This
// agrees with the table refusing "1900-02-29". The last line shows that dates before day 0 count
// downwards.
TEST(DateParserTest, SerialCountsDaysFromThirtiethDecember1899) {
  EXPECT_EQ(OleDateSerial(1899, 12, 30), 0);
  EXPECT_EQ(OleDateSerial(1899, 12, 31), 1);
  EXPECT_EQ(OleDateSerial(1900, 3, 1), 61);
  EXPECT_EQ(OleDateSerial(2000, 1, 1), 36526);
  EXPECT_EQ(OleDateSerial(9999, 12, 31), 2958465);
  EXPECT_EQ(OleDateSerial(100, 1, 1), -657434);
}

}  // namespace
}  // namespace xls::text
