/*
 * Checks the text that a number format gives a value, with tables of value, format and expected
 * text. The table tests hand their rows to ExpectAll, which runs FormatNumber on them and goes on
 * after a mismatch. OtherValues mostly goes through DisplayedText instead, because text, booleans,
 * errors and empty cells arrive there as a Variant. Expected texts outside ASCII are spelled as
 * UTF-8 bytes.
 */
#include "xls/model/number_format_display.h"

#include <gtest/gtest.h>

#include <string>

#include "xls/model/builtin_formats.h"
#include "xls/model/locale_settings.h"

namespace xls::model {
namespace {

struct Case {
  double value;
  std::string format;
  std::string shown;
};

void ExpectShown(const Case (&cases)[], size_t count) = delete;

// N is deduced from the array, so a row added to a table is run without a count to keep in step.
// The date system applies to the whole table.
template <size_t N>
void ExpectAll(const Case (&cases)[N], bool date1904 = false) {
  for (const Case& c : cases) {
    // Names the row in a failure, since the assertion line is the same for them all.
    SCOPED_TRACE(c.format + " / " + std::to_string(c.value));
    EXPECT_EQ(FormatNumber(c.value, c.format, date1904), c.shown);
  }
}

TEST(NumberFormatDisplayTest, GeneralShowsTenDigitsInElevenCharacters) {
  // An empty format acts as General. 12345678901 fills eleven characters and stays whole; one
  // digit more turns into an exponent, 1.23457E+11.
  const Case cases[] = {
      {0, "", "0"},
      {42, "", "42"},
      {-2.5, "General", "-2.5"},
      {1.0 / 3, "", "0.333333333"},
      {123456.789, "", "123456.789"},
      {12345678901.0, "", "12345678901"},
      {123456789012.0, "", "1.23457E+11"},
      {0.00000000012, "", "1.2E-10"},
      {5, "\"x\"General", "x5"},
  };
  ExpectAll(cases);
}

TEST(NumberFormatDisplayTest, DigitPlaceholdersSeparatorsAndSections) {
  // The scaled rows: "#,##0," drops three digits, so 1234567 becomes 1234.567 and rounds to 1,235;
  // "##0.0E+0" keeps the exponent a multiple of three, so 12345 is 12.3E+3. The euro literal is
  // split before the 3 because a hex escape would take that digit in.
  const Case cases[] = {
      {1234.5, "0", "1235"},
      {1234.5, "0.00", "1234.50"},
      {1234.5, "#,##0", "1,235"},
      {1234567.891, "#,##0.00", "1,234,567.89"},
      {0.5, "#.##", ".5"},
      {7, "000", "007"},
      {7, "???", "  7"},
      {1.5, "0.0#", "1.5"},
      {1.25, "0.0?", "1.25"},
      {1.2, "0.0?", "1.2 "},
      {0.256, "0%", "26%"},
      {0.256, "0.00%", "25.60%"},
      {1234, "0.00E+00", "1.23E+03"},
      {0.00012, "0.00E+00", "1.20E-04"},
      {12345, "##0.0E+0", "12.3E+3"},
      {1234567, "#,##0,", "1,235"},
      {-3, "0;(0)", "(3)"},
      {-3, "0", "-3"},
      {0, "0;-0;\"zero\"", "zero"},
      {0, "0;-0;;@", ""},
      {150, "[>100]\"big\";\"small\"", "big"},
      {50, "[>100]\"big\";\"small\"", "small"},
      {1.5, "# ?/?", "1 1/2"},
      {0.75, "?/4", "3/4"},
      {3, "[Red]0_)", "3 "},
      {3, "\\$0", "$3"},
      {3, "[$\xE2\x82\xAC-407]0", "\xE2\x82\xAC" "3"},
      {3, "*-0", "3"},
  };
  ExpectAll(cases);
}

TEST(NumberFormatDisplayTest, DatesAndTimes) {
  // 46372.3333 is 16 December 2026 08:00, a Wednesday.
  const double moment = 46372 + 8.0 / 24;
  // An m beside hours or seconds means minutes, otherwise the month. [h] does not wrap at 24, so
  // 1.5 days are 36 hours, and a negative value has no date and shows as a number.
  const Case cases[] = {
      {moment, "yyyy/M/d H:mm", "2026/12/16 8:00"},
      {moment, "yyyy-mm-dd hh:mm:ss", "2026-12-16 08:00:00"},
      {moment, "yy-m-d", "26-12-16"},
      {moment, "d-mmm-yy", "16-Dec-26"},
      {moment, "mmmm d, yyyy", "December 16, 2026"},
      {moment, "dddd", "Wednesday"},
      {moment, "ddd", "Wed"},
      {moment, "mmmmm", "D"},
      {moment, "h:mm AM/PM", "8:00 AM"},
      {46372.75, "h:mm:ss A/P", "6:00:00 P"},
      {46372.75, "hh:mm", "18:00"},
      {1.5, "[h]:mm:ss", "36:00:00"},
      {0.5 / 86400 * 3, "mm:ss.0", "00:01.5"},
      {moment, "yyyy\"\xE5\xB9\xB4\"m\"\xE6\x9C\x88\"d\"\xE6\x97\xA5\"", "2026\xE5\xB9\xB4" "12\xE6\x9C\x88" "16\xE6\x97\xA5"},
      {moment, "aaaa", "\xE6\x98\x9F\xE6\x9C\x9F\xE4\xB8\x89"},
      {1, "yyyy-mm-dd", "1899-12-31"},
      {-1, "yyyy-mm-dd", "-1"},
  };
  ExpectAll(cases);
  // The 1904 system counts from 1,462 days later, so the smaller serial 44910 names the same day.
  EXPECT_EQ(FormatNumber(46372 - 1462, "yyyy-mm-dd", true), "2026-12-16");
}

TEST(NumberFormatDisplayTest, TheFormatsTheEngineWrites) {
  const LocaleSettings locale;
  // The currency formats of the text layer for the default locale.
  const std::string with_decimals = "\xC2\xA5###,###.00;[Red]\xC2\xA5-###,###.00";
  const std::string without_decimals = "\xC2\xA5###,###;[Red]\xC2\xA5-###,###";
  const Case cases[] = {
      {1234.5, with_decimals, "\xC2\xA5" "1,234.50"},
      {-1234.5, with_decimals, "\xC2\xA5-1,234.50"},
      {1234, without_decimals, "\xC2\xA5" "1,234"},
      {46372.5, locale.short_date_format + " " + locale.short_time_format, "2026/12/16 12:00"},
      {46372, BuiltInFormat(15), "16-Dec-26"},
      {1234.5, BuiltInFormat(40), "1,234.50  "},
      {-1234.5, BuiltInFormat(38), "-1,235  "},
      {0.4, BuiltInFormat(13), "2/5"},
  };
  ExpectAll(cases);
}

// The size limit at the end leaves room for 1e308 written out: 309 digits, 102 separators, the
// point and two decimals make 414 characters.
TEST(NumberFormatDisplayTest, OtherValues) {
  EXPECT_EQ(DisplayedText(Variant::Text("abc"), ""), "abc");
  EXPECT_EQ(DisplayedText(Variant::Text("abc"), "\"<\"@\">\""), "<abc>");
  // Text takes the fourth section; a format without one leaves it as it is.
  EXPECT_EQ(DisplayedText(Variant::Text("abc"), "0;-0;0;\"t:\"@"), "t:abc");
  EXPECT_EQ(DisplayedText(Variant::Text("abc"), "0.00"), "abc");
  EXPECT_EQ(DisplayedText(Variant::Boolean(true), "0.00"), "TRUE");
  EXPECT_EQ(DisplayedText(Variant::Error(ErrorCode::kDiv0), ""), "#DIV/0!");
  EXPECT_EQ(DisplayedText(Variant(), "0.00"), "");
  EXPECT_EQ(DisplayedText(Variant::DateTime(46372), "yyyy/M/d"), "2026/12/16");
  // The product overflows to infinity, which has no digits to show.
  EXPECT_EQ(FormatNumber(1e308 * 10, "0"), "#NUM!");
  // A huge value in a fixed format stays a bounded text.
  EXPECT_LT(FormatNumber(1e308, "#,##0.00").size(), 450u);
}

}  // namespace
}  // namespace xls::model
