#include "xls/text/cell_text_conversion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake_cell_text_target.h"
#include "xls/common/xls_error.h"

namespace xls::text {
namespace {

using model::LocaleSettings;
using testing::FakeCellTextTarget;

constexpr double kJan5_2024 = 45296;

// Comma thousands, full stop decimals, "$" currency written in front with the
// minus after it ("-$1"), two decimals; Chinese date and time patterns.
LocaleSettings Dollar() {
  LocaleSettings s;
  s.currency_string = "$";
  s.currency_format = 0;
  s.negative_currency_format = 1;
  s.currency_decimals = 2;
  return s;
}

CellFormat GivenFormat() {
  CellFormat f;
  f.Format = "0.0";  // a marker: "the format stays" means this text stays
  f.HAlignment = HAlign::Left;
  return f;
}

struct Case {
  const char* text;
  Variant value;
  const char* format;  // number format of the stored XF; nullptr: the given one stays
};

const Case kCases[] = {
    // Blanks are trimmed for the reading; texts keep theirs.
    {"  12  ", Variant::Number(12), nullptr},
    {"\t7\r\n", Variant::Number(7), nullptr},
    {"  abc  ", Variant::Text("  abc  "), nullptr},
    {"12", Variant::Number(12), nullptr},
    {"-3.25", Variant::Number(-3.25), nullptr},
    // A number starts with a digit, a sign, the decimal separator, a percent
    // sign or the currency string.
    {".5", Variant::Number(0.5), nullptr},
    {"+12", Variant::Number(12), nullptr},
    {"x12", Variant::Text("x12"), nullptr},
    {"(12)", Variant::Text("(12)"), nullptr},
    // Thousands separators where grouping puts them, and only there.
    {"1,234", Variant::Number(1234), nullptr},
    {"-1,234", Variant::Number(-1234), nullptr},
    {"1,234,567.5", Variant::Number(1234567.5), nullptr},
    {"12,34", Variant::Text("12,34"), nullptr},
    {"1,234.5,6", Variant::Text("1,234.5,6"), nullptr},
    {",123", Variant::Text(",123"), nullptr},
    {"1234,567", Variant::Text("1234,567"), nullptr},
    {"1,5", Variant::Text("1,5"), nullptr},
    {"1,3,456", Variant::Text("1,3,456"), nullptr},
    // Percentages.
    {"50%", Variant::Number(0.5), "0%"},
    {"12.5%", Variant::Number(0.125), "0.00%"},
    {"%5", Variant::Number(0.05), "0%"},
    {"1,250%", Variant::Number(12.5), "0%"},
    {"%", Variant::Text("%"), nullptr},
    {"abc%", Variant::Text("abc%"), nullptr},
    // Exponent notation.
    {"1e5", Variant::Number(100000), "0.00E+00"},
    {"2.5E-2", Variant::Number(0.025), "0.00E+00"},
    {"5e1%", Variant::Number(0.5), "0.00E+00"},
    // Currency in front or behind, with or without decimals.
    {"$1,234.50", Variant::Number(1234.5), "$###,###.00;[Red]-$###,###.00"},
    {"$12", Variant::Number(12), "$###,###;[Red]-$###,###"},
    {"12.5$", Variant::Number(12.5), "$###,###.00;[Red]-$###,###.00"},
    {"$-3", Variant::Number(-3), "$###,###;[Red]-$###,###"},
    {"$", Variant::Text("$"), nullptr},
    // Booleans in any letter case; other words stay text.
    {"true", Variant::Boolean(true), nullptr},
    {"TRUE", Variant::Boolean(true), nullptr},
    {" False ", Variant::Boolean(false), nullptr},
    {"yes", Variant::Text("yes"), nullptr},
    // Times, dates, both.
    {"9:30", Variant::DateTime(9.5 / 24), "H:mm"},
    {"2024-01-05 10:30:00", Variant::DateTime(kJan5_2024 + 10.5 / 24), "yyyy/M/d H:mm"},
    {"2024/1/5", Variant::DateTime(kJan5_2024), "yyyy/M/d"},
    {"2024-02-30", Variant::Text("2024-02-30"), nullptr},
    // Numbers joined by dots: never a time, and not a number either.
    {"1.2.3", Variant::Text("1.2.3"), nullptr},
    {"1.2", Variant::Number(1.2), nullptr},
    // Empty and blank texts are stored as they are; the cell storage turns
    // them into a formatted blank or no cell.
    {"", Variant::Text(""), nullptr},
    {"   ", Variant::Text("   "), nullptr},
};

TEST(CellTextConversionTest, StoresEachTextAsTheValueItReadsAsWithAMatchingFormat) {
  const LocaleSettings locale = Dollar();
  for (const Case& c : kCases) {
    SCOPED_TRACE('"' + std::string(c.text) + '"');
    FakeCellTextTarget target;
    SetCellString(target, 3, 4, c.text, GivenFormat(), "", "", locale);
    const FakeCellTextTarget::Cell* cell = target.CellAt(3, 4);
    EXPECT_NE(cell, nullptr);
    if (cell == nullptr) continue;
    EXPECT_EQ(cell->value.kind(), c.value.kind()) << '"' << c.text << '"';
    if (cell->value.kind() == c.value.kind()) {
      if (c.value.kind() == Variant::Kind::kNumber || c.value.kind() == Variant::Kind::kDateTime) {
        EXPECT_NEAR(cell->value.AsNumber(), c.value.AsNumber(), 1e-9) << '"' << c.text << '"';
      } else {
        EXPECT_EQ(cell->value, c.value) << '"' << c.text << '"';
      }
    }
    EXPECT_FALSE(cell->format_kept) << '"' << c.text << '"';
    CellFormat expected = GivenFormat();
    if (c.format != nullptr) expected.Format = c.format;
    EXPECT_EQ(target.Format(cell->xf).Format, expected.Format) << '"' << c.text << '"';
    EXPECT_EQ(target.Format(cell->xf), expected) << '"' << c.text << '"';
  }
}

TEST(CellTextConversionTest, DateAndTimeFormatsGivenReplaceTheLocaleOnes) {
  FakeCellTextTarget target;
  SetCellString(target, 1, 1, "2024-01-05 10:30", GivenFormat(), "yyyy-mm-dd", "h:mm ampm", Dollar());
  EXPECT_EQ(target.Format(target.CellAt(1, 1)->xf).Format, "yyyy-mm-dd h:mm AM/PM");
  SetCellString(target, 1, 2, "10:30", GivenFormat(), "", "hh:mm \"ampm\" AmPm", Dollar());
  EXPECT_EQ(target.Format(target.CellAt(1, 2)->xf).Format, "hh:mm \"ampm\" AM/PM");
}

TEST(CellTextConversionTest, OneXfPerDistinctFormat) {
  FakeCellTextTarget target;
  SetCellString(target, 1, 1, "50%", GivenFormat(), "", "", Dollar());
  SetCellString(target, 2, 1, "70%", GivenFormat(), "", "", Dollar());
  SetCellString(target, 3, 1, "12", GivenFormat(), "", "", Dollar());
  SetCellString(target, 4, 1, "text", GivenFormat(), "", "", Dollar());
  EXPECT_EQ(target.CellAt(1, 1)->xf, target.CellAt(2, 1)->xf);
  EXPECT_EQ(target.CellAt(3, 1)->xf, target.CellAt(4, 1)->xf);
  EXPECT_NE(target.CellAt(1, 1)->xf, target.CellAt(3, 1)->xf);
  EXPECT_EQ(target.formats().size(), 18u);
}

class CountingTarget : public FakeCellTextTarget {
 public:
  int AddFormat(const CellFormat& format) override {
    ++add_format_calls;
    return FakeCellTextTarget::AddFormat(format);
  }
  int add_format_calls = 0;
};

TEST(CellTextConversionTest, ARememberedXfIsLookedUpOnceAndOnlyForCellsThatUseTheGivenFormat) {
  CountingTarget target;
  FormatXfMemo memo;
  // Dates and percentages take formats of their own: the given format is
  // not looked up for them, so no XF of it appears in the workbook.
  SetCellString(target, 1, 1, "2024-01-05", GivenFormat(), memo, "", "", Dollar());
  SetCellString(target, 2, 1, "50%", GivenFormat(), memo, "", "", Dollar());
  EXPECT_EQ(memo.xf, -1);
  EXPECT_EQ(target.add_format_calls, 2);
  EXPECT_EQ(target.formats().size(), 18u);

  for (int row = 3; row <= 6; ++row) {
    const char* texts[] = {"12", "text", "TRUE", "1,234"};
    SetCellString(target, row, 1, texts[row - 3], GivenFormat(), memo, "", "", Dollar());
  }
  EXPECT_EQ(target.add_format_calls, 3);
  EXPECT_EQ(memo.xf, 18);
  for (int row = 3; row <= 6; ++row) EXPECT_EQ(target.CellAt(row, 1)->xf, 18) << row;

  // Dates keep the XF of the first date, apart from the percentages' XF: a
  // run of dates with a percentage in between asks for neither again.
  const char* runs[] = {"2024-02-01", "2024-02-02", "2024-02-03", "75%", "2024-02-04"};
  for (int row = 7; row <= 11; ++row) {
    SetCellString(target, row, 1, runs[row - 7], GivenFormat(), memo, "", "", Dollar());
  }
  EXPECT_EQ(target.add_format_calls, 3);
  EXPECT_EQ(target.CellAt(7, 1)->xf, target.CellAt(1, 1)->xf);
  EXPECT_EQ(target.CellAt(9, 1)->xf, target.CellAt(1, 1)->xf);
  EXPECT_EQ(target.CellAt(10, 1)->xf, target.CellAt(2, 1)->xf);
  EXPECT_EQ(target.CellAt(11, 1)->xf, target.CellAt(1, 1)->xf);

  // The same cells without the memo land on the same XFs.
  CountingTarget plain;
  const char* all[] = {"2024-01-05", "50%", "12", "text", "TRUE", "1,234",
                       "2024-02-01", "2024-02-02", "2024-02-03", "75%", "2024-02-04"};
  for (int row = 1; row <= 11; ++row) SetCellString(plain, row, 1, all[row - 1], GivenFormat(), "", "", Dollar());
  EXPECT_EQ(plain.add_format_calls, 11);
  for (int row = 1; row <= 11; ++row) EXPECT_EQ(plain.CellAt(row, 1)->xf, target.CellAt(row, 1)->xf) << row;
}

TEST(CellTextConversionTest, ARememberedDateTimeXfIsKeptByWhatTheTextShowsAndByTheFormatsAskedFor) {
  struct Step {
    const char* text;
    const char* date_format;
    const char* time_format;
    const char* number_format;  // of the stored XF
    int lookups;                // AddFormat calls so far
  };
  const Step kSteps[] = {
      {"2024-01-05", "", "", "yyyy/m/d", 1},
      {"9:30", "", "", "h:mm", 2},
      {"2024-01-05 9:30", "", "", "yyyy/m/d h:mm", 3},
      {"2024-01-06", "", "", "yyyy/m/d", 3},
      {"10:45", "", "", "h:mm", 3},
      {"2024-01-06 10:45", "", "", "yyyy/m/d h:mm", 3},
      // Other formats asked for forget what was remembered.
      {"2024-01-07", "dd.mm.yyyy", "", "dd.mm.yyyy", 4},
      {"11:00", "dd.mm.yyyy", "hh:mm AMPM", "hh:mm AM/PM", 5},
      {"2024-01-08", "", "", "yyyy/m/d", 6},
      // A locale with other short formats too; an equal copy of the locale does not.
      {"2024-01-09", "", "", "d.m.yyyy", 7},
      {"2024-01-10", "", "", "yyyy/m/d", 8},
      {"2024-01-11", "", "", "yyyy/m/d", 8},
  };
  LocaleSettings locale = Dollar();
  locale.short_date_format = "yyyy/m/d";
  locale.short_time_format = "h:mm";
  LocaleSettings other = locale;
  other.short_date_format = "d.m.yyyy";
  const LocaleSettings copy = locale;
  const LocaleSettings* const kLocales[] = {&locale, &locale, &locale, &locale, &locale, &locale,
                                            &locale, &locale, &locale, &other,  &locale, &copy};
  CountingTarget target;
  FormatXfMemo memo;
  int row = 1;
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.text);
    const LocaleSettings& step_locale = *kLocales[row - 1];
    SetCellString(target, row, 1, step.text, GivenFormat(), memo, step.date_format, step.time_format, step_locale);
    const auto* cell = target.CellAt(row, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->value.kind(), Variant::Kind::kDateTime);
    EXPECT_EQ(target.formats()[static_cast<size_t>(cell->xf)].Format, step.number_format);
    EXPECT_EQ(target.add_format_calls, step.lookups);
    ++row;
  }
}

TEST(CellTextConversionTest, WithoutAFormatNumbersTakeTheCellsFormatAndTextsKeepIt) {
  FakeCellTextTarget target;
  CellFormat present;
  present.Format = "0.000";
  present.WrapText = true;
  target.formats().push_back(present);  // XF 16
  CellValue existing;
  existing.value = Variant::Text("old");
  existing.xf = 16;
  target.SetCellValueX(2, 2, existing);

  SetCellString(target, 2, 2, "25%", "", "", Dollar());
  CellFormat percent = present;
  percent.Format = "0%";
  EXPECT_EQ(target.Format(target.CellAt(2, 2)->xf), percent);
  EXPECT_DOUBLE_EQ(target.CellAt(2, 2)->value.AsNumber(), 0.25);

  // A new cell takes XF 0's format for its number format.
  SetCellString(target, 5, 5, "1e3", "", "", Dollar());
  CellFormat scientific;
  scientific.Format = "0.00E+00";
  EXPECT_EQ(target.Format(target.CellAt(5, 5)->xf), scientific);

  // Booleans and texts go through SetCellValue, which keeps the cell's XF.
  target.SetCellValueX(3, 3, existing);
  SetCellString(target, 3, 3, "TRUE", "", "", Dollar());
  EXPECT_TRUE(target.CellAt(3, 3)->format_kept);
  EXPECT_EQ(target.CellAt(3, 3)->xf, 16);
  SetCellString(target, 3, 3, "  words ", "", "", Dollar());
  EXPECT_EQ(target.CellAt(3, 3)->value, Variant::Text("  words "));
  EXPECT_EQ(target.CellAt(3, 3)->xf, 16);
}

TEST(CellTextConversionTest, UnderAGermanLocaleDotsGroupAndCommasSeparateDecimals) {
  LocaleSettings german;
  german.thousand_separator = ".";
  german.decimal_separator = ",";
  german.date_separator = ".";
  german.short_date_format = "dd.MM.yyyy";
  german.currency_string = "€";
  german.currency_format = 3;
  german.negative_currency_format = 8;
  const struct {
    const char* text;
    Variant value;
    const char* format;
  } cases[] = {
      {"1.234,5", Variant::Number(1234.5), "0.0"},
      {"12,5%", Variant::Number(0.125), "0.00%"},
      {"1.234,50 €", Variant::Number(1234.5), "###,###.00\\ €;[Red]-###,###.00\\ €"},
      {"05.01.2024", Variant::DateTime(kJan5_2024), "dd.MM.yyyy"},
      {"1.5", Variant::Text("1.5"), "0.0"},
  };
  for (const auto& c : cases) {
    FakeCellTextTarget target;
    SetCellString(target, 1, 1, c.text, GivenFormat(), "", "", german);
    const auto* cell = target.CellAt(1, 1);
    SCOPED_TRACE(c.text);
    EXPECT_NE(cell, nullptr);
    if (cell == nullptr) continue;
    EXPECT_EQ(cell->value.kind(), c.value.kind());
    if (cell->value.kind() != c.value.kind()) continue;
    if (c.value.kind() == Variant::Kind::kText) {
      EXPECT_EQ(cell->value, c.value) << c.text;
    } else {
      EXPECT_NEAR(cell->value.AsNumber(), c.value.AsNumber(), 1e-9) << c.text;
    }
    EXPECT_EQ(target.Format(cell->xf).Format, c.format) << c.text;
  }
}

TEST(CellTextConversionTest, DottedNumbersThatParseAsATimeStayText) {
  LocaleSettings dotted_time;
  dotted_time.time_separator = ".";
  dotted_time.decimal_separator = ",";
  dotted_time.thousand_separator = " ";
  for (const char* text : {"12.30", "1.30.15", "12.30.4.5"}) {
    FakeCellTextTarget target;
    SetCellString(target, 1, 1, text, GivenFormat(), "", "", dotted_time);
    EXPECT_EQ(target.CellAt(1, 1)->value, Variant::Text(text)) << text;
  }
  // Not numbers joined by dots: a time after all.
  FakeCellTextTarget target;
  SetCellString(target, 1, 1, "12.30 PM", GivenFormat(), "", "", dotted_time);
  EXPECT_EQ(target.CellAt(1, 1)->value.kind(), Variant::Kind::kDateTime);
}

// A target whose format lookup fails: the number path gives up quietly.
class FailingFormatsTarget : public FakeCellTextTarget {
 public:
  CellFormat GetFormatList(int) override { throw XlsError("format list broken"); }
};

TEST(CellTextConversionTest, AFailureWhileBuildingTheNumberFormatFallsBackToText) {
  FailingFormatsTarget target;
  SetCellString(target, 1, 1, "12", "", "", Dollar());
  EXPECT_EQ(target.CellAt(1, 1)->value, Variant::Text("12"));
  EXPECT_TRUE(target.CellAt(1, 1)->format_kept);
}

// A target whose cell storage refuses the position: that error reaches the caller.
class RefusingTarget : public FakeCellTextTarget {
 public:
  void SetCellValueX(int, int, const CellValue&) override { throw XlsError("Invalid Row (65536)"); }
};

// The glance at a text's first bytes settles plain texts at once and gives
// every other text to the readers, whose reading it never changes.
TEST(CellTextConversionTest, TheGlanceSettlesPlainTextsAndAgreesWithTheFullReaders) {
  LocaleSettings meridiem_first = Dollar();
  meridiem_first.time_am_string = "上午";
  meridiem_first.time_pm_string = "下午";
  meridiem_first.currency_string = "€";
  meridiem_first.decimal_separator = ",";
  const struct {
    const char* text;
    const LocaleSettings& locale;
    bool may_be_typed;
    TextKind kind;
  } cases[] = {
      {"项目名称", Dollar(), false, TextKind::kText},
      {"  详细信息 ", Dollar(), false, TextKind::kText},
      {"", Dollar(), false, TextKind::kText},
      {"12", Dollar(), true, TextKind::kNumber},
      {" $1,234.50", Dollar(), true, TextKind::kNumber},
      {"%5", Dollar(), true, TextKind::kNumber},
      {".5", Dollar(), true, TextKind::kNumber},
      {"True", Dollar(), true, TextKind::kBoolean},
      {"falsehood", Dollar(), true, TextKind::kText},
      {"2024-01-05 10:30:00", Dollar(), true, TextKind::kDateTime},
      {"pm 3:15", Dollar(), true, TextKind::kDateTime},
      {"下午 3:15", meridiem_first, true, TextKind::kDateTime},
      {"下雨", meridiem_first, false, TextKind::kText},
      {"下午茶", meridiem_first, true, TextKind::kText},
      {"€12,5", meridiem_first, true, TextKind::kNumber},
      {",5", meridiem_first, true, TextKind::kNumber},
      {"经手人3", meridiem_first, false, TextKind::kText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string_view trimmed(c.text);
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    EXPECT_EQ(MayBeTypedText(trimmed, c.locale), c.may_be_typed);
    EXPECT_EQ(ReadTextKind(c.text, c.locale, /*glance=*/false), c.kind);
    EXPECT_EQ(ReadTextKind(c.text, c.locale, /*glance=*/true), c.kind);
  }
}

// Whatever byte a text starts with, under locales whose own strings start
// with letters, digits-free marks or Chinese, the glance changes no reading.
TEST(CellTextConversionTest, TheGlanceAgreesWithTheFullReadersWhateverTheFirstByte) {
  LocaleSettings chinese = Dollar();
  chinese.time_am_string = "上午";
  chinese.time_pm_string = "下午";
  chinese.currency_string = "\xC2\xA5";
  LocaleSettings european = Dollar();
  european.decimal_separator = ",";
  european.thousand_separator = ".";
  european.currency_string = "kr";
  european.time_am_string = "vorm.";
  european.time_pm_string = "nachm.";
  european.date_separator = ".";
  const char* const kRests[] = {"", "1", "5", ",5", ".5", "2:30", "rue", "ALSE", "M 3:15", "m 3:15", "\xB8\x8A\xE5\x8D\x88 3:15",
                                "\xA5" "12", "r12", "orm. 3:15", "achm. 3:15", "024-01-05", " 3:15"};
  for (const LocaleSettings* locale : {&chinese, &european}) {
    for (int first = 1; first < 256; ++first) {
      for (const char* rest : kRests) {
        const std::string text = std::string(1, static_cast<char>(first)) + rest;
        SCOPED_TRACE(::testing::Message() << "byte " << first << " then " << rest);
        EXPECT_EQ(ReadTextKind(text, *locale, /*glance=*/true), ReadTextKind(text, *locale, /*glance=*/false));
      }
    }
  }
}

TEST(CellTextConversionTest, CellStorageErrorsPassThrough) {
  RefusingTarget target;
  for (const char* text : {"12", "TRUE", "9:30", "abc", ""}) {
    EXPECT_THROW(SetCellString(target, 65537, 1, text, GivenFormat(), "", "", Dollar()), XlsError) << text;
  }
}

TEST(CellTextConversionTest, ReadDateTimeNeedsADateOrTimeMark) {
  const LocaleSettings locale;
  auto date = ReadDateTime("2024/1/5", "", "", locale);
  ASSERT_TRUE(date);
  EXPECT_EQ(date->format, "yyyy/M/d");
  auto time = ReadDateTime("9:30", "", "", locale);
  ASSERT_TRUE(time);
  EXPECT_EQ(time->format, "H:mm");
  // A date at the epoch has no whole days: only the time part counts.
  auto epoch = ReadDateTime("1899-12-30 10:00", "", "", locale);
  ASSERT_TRUE(epoch);
  EXPECT_EQ(epoch->format, "H:mm");
  EXPECT_FALSE(ReadDateTime("1899-12-30", "", "", locale));
}

}  // namespace
}  // namespace xls::text
