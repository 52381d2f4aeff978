#include "xls/model/column_fitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "xls/common/xls_error.h"
#include "xls/model/number_format_display.h"
#include "xls/model/text_width.h"

namespace xls::model {
namespace {

TEST(TextWidthTest, CharactersTakeTheirWidths) {
  const struct {
    std::string text;
    double width;
  } cases[] = {
      {"", 0},
      {"0123456789", 10},
      {"\xE4\xB8\xAD\xE6\x96\x87", 4},              // 中文: wide, two digits each
      {"\xEF\xBC\xA1", 2},                          // a full-width A
      {"e\xCC\x81", 1},                             // e and a combining accent
      {"\xC3\xA9", 1},                              // é
      {"\xFF", 1},                                  // no UTF-8: one replacement character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(TextWidth(c.text), c.width, 1e-9);
  }
  // The widest line counts.
  EXPECT_NEAR(TextWidth("ab\ncdef"), TextWidth("cdef"), 1e-9);
  // Proportional Latin letters: a capital W is wider than a digit, an i narrower.
  EXPECT_GT(CharacterWidth('W'), 1.5);
  EXPECT_LT(CharacterWidth('i'), 0.5);
}

TEST(TextWidthTest, WrappedLinesBreakAtBlanksOrBetweenWideCharacters) {
  const struct {
    std::string text;
    double room;
    int lines;
  } cases[] = {
      {"", 10, 1},
      {"0000", 10, 1},
      {"00\n00\n00", 10, 3},
      {"0000 0000 0000", 10, 2},                                    // 9 digits fit, the third word goes down
      {"00000000000000000000", 10, 2},                              // no blank: cut where the room ends
      {"\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD", 5, 2},  // four wide characters, two a line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WrappedLineCount(c.text, c.room), c.lines);
  }
}

TEST(ColumnFitterTest, WidthsFollowTheWidestTextWithinTheLimits) {
  ColumnFitter fitter;
  fitter.AddText(0, "00000", 200);               // 5 digits + 1 of room
  fitter.AddText(0, "000", 200);
  fitter.AddText(1, "0", 200);                   // the minimum of 2
  fitter.AddText(2, std::string(100, '0'), 200);  // the maximum of 60
  fitter.AddText(3, "00000", 400);               // a 20-point font: twice as wide
  fitter.AddText(4, "00000", 200, true);         // bold: a tenth wider
  fitter.AddText(5, "", 200);                    // nothing to show
  fitter.AddValue(6, Variant::Number(46372.5), "yyyy/M/d H:mm", 200);
  fitter.AddValue(7, Variant(), "", 200);
  EXPECT_EQ(fitter.Width(0), 6 * 256);
  EXPECT_EQ(fitter.Width(1), 2 * 256);
  EXPECT_EQ(fitter.Width(2), 60 * 256);
  EXPECT_EQ(fitter.Width(3), 11 * 256);
  EXPECT_EQ(fitter.Width(4), static_cast<int>(6.5 * 256));
  EXPECT_EQ(fitter.Width(5), std::nullopt);
  EXPECT_EQ(fitter.Width(6), static_cast<int>(std::lround((TextWidth("2026/12/16 12:00") + 1) * 256)));
  EXPECT_EQ(fitter.Width(7), std::nullopt);
  const std::vector<std::pair<int, int>> widths = fitter.Widths();
  ASSERT_EQ(widths.size(), 6u);
  EXPECT_EQ(widths.front(), std::make_pair(0, 6 * 256));
  EXPECT_EQ(widths.back().first, 6);
  fitter.Clear();
  EXPECT_TRUE(fitter.Widths().empty());
}

TEST(ColumnFitterTest, LimitsAndTheDefaultFontAreTheCallers) {
  ColumnFitLimits limits;
  limits.min_characters = 4;
  limits.max_characters = 8;
  limits.padding_characters = 0;
  limits.adjustment = 2;
  ColumnFitter fitter(400, limits);  // a 20-point default font: a 10-point text is half as wide
  fitter.AddText(0, "000", 400);
  fitter.AddText(1, "0000", 200);
  fitter.AddText(2, "0", 400);
  EXPECT_EQ(fitter.Width(0), 6 * 256);
  EXPECT_EQ(fitter.Width(1), 4 * 256);
  EXPECT_EQ(fitter.Width(2), 4 * 256);
  fitter.AddText(0, "00000", 400);
  EXPECT_EQ(fitter.Width(0), 8 * 256);
  EXPECT_THROW(fitter.AddText(256, "0", 200), XlsError);
  EXPECT_THROW(fitter.AddText(-1, "0", 200), XlsError);
}

// The fitter's shortcuts (whole and general numbers by their digits, dates
// by their shapes, columns already wider than a format can show) give the
// widths that measuring every displayed text gives.
TEST(ColumnFitterTest, ShortcutsGiveTheWidthsOfTheDisplayedTexts) {
  const std::string formats[] = {"", "General", "yyyy/M/d H:mm", "d-mmm-yy", "dddd, mmmm d", "h:mm AM/PM",
                                 "yyyy-mm-dd hh:mm:ss", "0.00", "#,##0", "[h]:mm"};
  std::vector<double> values = {0, 1, -1, 2.5, -2.5, 0.1 + 0.2, 1.0 / 3, 123456.789, 9999999999.0,
                                1e10, 1e-10, -0.000123, 12345678.9};
  for (int i = 0; i < 400; ++i) values.push_back(36000 + i * 37.123457);  // dates over four decades
  for (const std::string& format : formats) {
    for (double value : values) {
      SCOPED_TRACE(format + " / " + std::to_string(value));
      ColumnFitter fitted;
      ColumnFitter measured;
      fitted.AddValue(0, Variant::Number(value), format, 200);
      measured.AddText(0, FormatNumber(value, format), 200);
      EXPECT_EQ(fitted.Width(0), measured.Width(0));
    }
  }
  // A whole column at once: the widest of its values.
  for (const std::string& format : formats) {
    SCOPED_TRACE(format);
    ColumnFitter fitted;
    double widest = 0;
    for (double value : values) {
      fitted.AddValue(0, Variant::Number(value), format, 200);
      widest = std::max(widest, TextWidth(FormatNumber(value, format)));
    }
    EXPECT_EQ(fitted.Width(0), static_cast<int>(std::lround(std::clamp(widest + 1, 2.0, 60.0) * 256)));
  }
}

// Numbers through a format and font prepared once give the widths of
// AddValue, value by value and for whole columns in any order, in any font,
// in both date systems, with limits a column reaches early.
TEST(ColumnFitterTest, PreparedNumbersGiveTheWidthsOfAddValue) {
  const std::string formats[] = {"", "General", "yyyy/M/d H:mm", "d-mmm-yy", "h:mm AM/PM", "0.00", "[h]:mm"};
  std::vector<double> values = {0, 1, -1, 7, 42, 99999, 100000, 2.5, -2.5, 0.1 + 0.2, 1.0 / 3, 9999999999.0,
                                1e10, 1e-10, -0.000123, -1462, 2958465.99, 2958466, 1e15};
  for (int i = 0; i < 200; ++i) values.push_back(36000 + i * 37.123457);
  const struct {
    int size20;
    bool bold;
    ColumnFitLimits limits;
  } styles[] = {{200, false, {}}, {400, true, {}}, {160, false, {2, 8, 1, 1}}, {280, true, {0, 255, 0, 1.3}}};
  for (const auto& style : styles) {
    for (const std::string& format : formats) {
      for (bool date1904 : {false, true}) {
        SCOPED_TRACE(format + " / " + std::to_string(style.size20) + (date1904 ? " / 1904" : ""));
        ColumnFitter prepared(200, style.limits);
        ColumnFitter plain(200, style.limits);
        const ColumnFitter::NumberStyle numbers = prepared.PrepareNumbers(format, style.size20, style.bold);
        for (size_t n = 0; n < values.size(); ++n) {
          const double value = values[(n * 7) % values.size()];
          const int column = static_cast<int>(n % 3);  // column 2: one value each, compared below
          prepared.AddNumber(column, value, numbers, format, style.size20, style.bold, date1904);
          plain.AddValue(column, Variant::Number(value), format, style.size20, style.bold, date1904);
          ColumnFitter one_prepared(200, style.limits);
          ColumnFitter one_plain(200, style.limits);
          one_prepared.AddNumber(0, value, one_prepared.PrepareNumbers(format, style.size20, style.bold), format,
                                 style.size20, style.bold, date1904);
          one_plain.AddValue(0, Variant::Number(value), format, style.size20, style.bold, date1904);
          EXPECT_EQ(one_prepared.Width(0), one_plain.Width(0)) << value;
        }
        EXPECT_EQ(prepared.Widths(), plain.Widths());
      }
    }
  }
}

// General numbers with a few decimals (hours, prices) take a shorter road
// than other numbers: it gives the widths of the full road and of the
// displayed text, at the edges of the digits the format shows, for each
// value alone and for a column of them, in any font, up to a column at its
// maximum.
TEST(ColumnFitterTest, PreparedShortDecimalsGiveTheWidthsOfTheirTexts) {
  const double values[] = {
      0.5, -0.5, 14.5, 9.5, 0.1, 0.25, 0.125, -0.125, 0.001, -0.001, 0.005, 0.0005, 123.456, -123.456,
      1.5, 12.25, 123.125, 1234.5, 12345.75, 123456.5, 1234567.5, 9999999.5, 9999999.999, -9999999.999,
      10000000.5, 99999999.5, 999999999.5, 9999999999.5, -9999999999.5, 1.23456789, 1.234567891,
      1.2345678912, 9.9999999999, 99.999999999, 0.99999999999, -9.9999999999, 0.1 + 0.2, 1.0 / 3,
      1e-9, 1.5e-9, 0.999e-9, -1e-9, 1e-10, 0.3 - 0.1, 2.675, 1.005, 1e7 - 0.001, std::nextafter(14.5, 15.0),
      std::nextafter(14.5, 14.0), std::nextafter(5.0, 6.0), std::nextafter(0.1, 1.0)};
  const struct {
    int size20;
    bool bold;
    ColumnFitLimits limits;
  } styles[] = {{200, false, {}}, {280, true, {}}, {200, false, {2, 5, 1, 1}}, {160, false, {0, 255, 0, 1.3}}};
  for (const auto& style : styles) {
    ColumnFitter prepared_column(200, style.limits);
    ColumnFitter plain_column(200, style.limits);
    const ColumnFitter::NumberStyle numbers = prepared_column.PrepareNumbers("General", style.size20, style.bold);
    for (double value : values) {
      SCOPED_TRACE(std::to_string(style.size20) + " / " + FormatNumber(value, "General"));
      prepared_column.AddNumber(0, value, numbers, "General", style.size20, style.bold);
      plain_column.AddValue(0, Variant::Number(value), "General", style.size20, style.bold);
      EXPECT_EQ(prepared_column.Width(0), plain_column.Width(0));
      ColumnFitter one_prepared(200, style.limits);
      ColumnFitter measured(200, style.limits);
      one_prepared.AddNumber(0, value, one_prepared.PrepareNumbers("General", style.size20, style.bold), "General",
                             style.size20, style.bold);
      measured.AddText(0, FormatNumber(value, "General"), style.size20, style.bold);
      EXPECT_EQ(one_prepared.Width(0), measured.Width(0));
    }
  }
}

// Texts skipped unmeasured (too short to widen their column, or a column at
// its maximum already) change no width: the widths are those of measuring
// every text, for texts in any order, sizes, weights and limits.
TEST(ColumnFitterTest, SkippedTextsGiveTheWidthsOfMeasuringEveryText) {
  const std::vector<std::string> texts = {
      "a", "WWWW", "iiiiiiiiiiii", "项目", "华东区域数据中心机房UPS电源系统扩容改造工程（二期）", "@@@@@@@",
      "第一行\n第二行说明较长一些", "mixed 中文 text", "0123456789", std::string(300, 'W'), "", "Ä", "..."};
  const ColumnFitLimits limit_cases[] = {{}, {2, 10, 1, 1}, {0, 255, 0, 1.3}, {4, 30, 2, 0.5}};
  const int sizes[] = {200, 160, 280, 400};
  for (const ColumnFitLimits& limits : limit_cases) {
    for (size_t start = 0; start < texts.size(); ++start) {
      SCOPED_TRACE(std::to_string(limits.max_characters) + " from text " + std::to_string(start));
      ColumnFitter fitter(200, limits);
      double widest = -1;
      for (size_t n = 0; n < texts.size() * 2; ++n) {
        const std::string& text = texts[(start + n * 7) % texts.size()];
        const int size = sizes[n % 4];
        const bool bold = n % 3 == 0;
        fitter.AddText(0, text, size, bold);
        if (!text.empty()) widest = std::max(widest, TextWidth(text) * size / 200.0 * (bold ? kBoldWidening : 1.0));
      }
      const double characters = std::clamp(widest * limits.adjustment + limits.padding_characters,
                                           limits.min_characters, limits.max_characters);
      EXPECT_EQ(fitter.Width(0), static_cast<int>(std::lround(characters * 256)));
    }
  }
}

}  // namespace
}  // namespace xls::model
