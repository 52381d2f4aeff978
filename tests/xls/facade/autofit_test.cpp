// Auto-fit through the document API: columns take the width of the widest
// text their cells show (numbers and dates as their formats show them, wide
// characters double, font sizes counted), rows the height of their tallest
// cell. Each result is also saved and loaded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/xls/facade/document_test_support.h"
#include "xls/facade/xls_document.h"
#include "xls/model/locale_settings.h"
#include "xls/model/text_width.h"

namespace xls::facade {
namespace {

// The width a column gets for its widest displayed text: one character of
// room beside it, from 2 to 60 characters.
int FittedWidth(const std::string& displayed) {
  const double characters = std::clamp(model::TextWidth(displayed) + 1, 2.0, 60.0);
  return static_cast<int>(std::lround(characters * 256));
}

class AutofitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_.Connect();
    doc_.NewFile(2);
  }

  // Stores `text` typed (number, date, ...) with a font of `size20` and wrap as given.
  void Put(int row, int col, const std::string& text, int size20 = 200, bool wrap = false) {
    CellFormat format = doc_.GetFormatList(kDefaultXF);
    format.Font.Size20 = size20;
    format.WrapText = wrap;
    doc_.SetCellString(row, col, text, format, "", "");
  }

  void Reload() { ReloadKeepingActiveSheet(doc_); }

  model::ScopedLocaleSettings locale_{model::LocaleSettings{}};  // yyyy/M/d, H:mm, ¥
  XlsDocument doc_;
};

TEST_F(AutofitTest, ColumnsTakeTheWidthOfTheirWidestDisplayedText) {
  const struct {
    const char* what;
    std::vector<std::string> texts;
    int size20;
    std::string displayed;  // the widest text as the cell shows it
  } cases[] = {
      {"numbers", {"7", "12345", "-3.5"}, 200, "12345"},
      {"dates", {"2026-12-16 08:00:00", "2026-1-2 9:05:00"}, 200, "2026/12/16 8:00"},
      {"Chinese", {"\xE9\xA1\xB9\xE7\x9B\xAE\xE5\x90\x8D\xE7\xA7\xB0"}, 200, "\xE9\xA1\xB9\xE7\x9B\xAE\xE5\x90\x8D\xE7\xA7\xB0"},
      {"mixed", {"\xE5\xAE\xA2\xE6\x88\xB7" "A \xE5\xAE\x89\xE8\xA3\x85\xE8\xB0\x83\xE8\xAF\x95", "ab"}, 200,
       "\xE5\xAE\xA2\xE6\x88\xB7" "A \xE5\xAE\x89\xE8\xA3\x85\xE8\xB0\x83\xE8\xAF\x95"},
      {"line feed", {"ab\n\xE4\xB8\x80\xE8\xA1\x8C\xE5\xBE\x88\xE9\x95\xBF\xE7\x9A\x84\xE8\xAF\xB4\xE6\x98\x8E"}, 200,
       "\xE4\xB8\x80\xE8\xA1\x8C\xE5\xBE\x88\xE9\x95\xBF\xE7\x9A\x84\xE8\xAF\xB4\xE6\x98\x8E"},
      {"font size 20", {"123"}, 400, "123123"},  // twice as wide: as six digits of 10 points
      {"font size 8", {"12345"}, 160, "1234"},   // 5 digits at 8/10 are 4 digits
      {"currency", {"\xC2\xA5" "1,234.5"}, 200, "\xC2\xA5" "1,234.50"},
      {"percent", {"25.5%"}, 200, "25.50%"},
      {"Boolean", {"true"}, 200, "TRUE"},
      {"minimum", {"1"}, 200, "1"},
      {"maximum", {std::string(100, 'x')}, 200, std::string(100, 'x')},
  };
  int col = 1;
  for (const auto& c : cases) {
    int row = 1;
    for (const std::string& text : c.texts) Put(row++, col, text, c.size20);
    ++col;
  }
  const int empty_col = col;  // no cells: keeps the default width
  doc_.AutofitCol(empty_col, 1);  // bounds in either order
  Reload();
  col = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(doc_.ColumnWidth(col), FittedWidth(c.displayed));
    ++col;
  }
  EXPECT_EQ(doc_.ColumnWidth(empty_col), doc_.DefaultColWidth());
  EXPECT_EQ(doc_.GetColumnFormat(empty_col), -1);  // no COLINFO for it
}

TEST_F(AutofitTest, OnlyTheRangeIsFittedAndStringsMayBeLeftOut) {
  Put(1, 1, "12");
  Put(2, 1, "a long text that runs into its neighbours");
  Put(1, 2, "1234567890");
  doc_.AutofitCol(1, 1, /*ignore_strings=*/true);
  EXPECT_EQ(doc_.ColumnWidth(1), FittedWidth("12"));
  EXPECT_EQ(doc_.ColumnWidth(2), doc_.DefaultColWidth());
  doc_.AutofitCol(2, 2, false, /*adjustment=*/2);
  EXPECT_EQ(doc_.ColumnWidth(2), static_cast<int>(std::lround((2 * model::TextWidth("1234567890") + 1) * 256)));
}

TEST_F(AutofitTest, MergedCellsAcrossColumnsDoNotWidenThem) {
  Put(1, 1, "a title much wider than the column under it");
  doc_.MergeCells(1, 1, 1, 3);
  Put(2, 1, "123");
  doc_.AutofitCol(1, 3);
  EXPECT_EQ(doc_.ColumnWidth(1), FittedWidth("123"));
}

TEST_F(AutofitTest, RowsTakeTheHeightOfTheirTallestCell) {
  doc_.SetColumnWidth(3, 10 * 256);
  Put(1, 1, "10 points");
  Put(2, 1, "20 points", 400);
  Put(3, 1, "one\ntwo\nthree", 200, true);                     // three lines
  Put(4, 3, "a" + std::string(29, '0'), 200, true);            // 30 digit widths in 9 of room: four lines
  Put(5, 1, "one\ntwo", 200, false);                           // no wrap: one line
  Put(6, 1, "small", 160);
  Put(6, 2, "a\nb", 160, true);                                // the taller cell of the row counts
  doc_.AutofitRow(1, 8);
  Reload();
  const int expected[] = {255, 510, 765, 1020, 255, 408};
  for (int row = 1; row <= 6; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(doc_.RowHeight(row), expected[row - 1]);
    EXPECT_TRUE(doc_.AutoRowHeight(row));
  }
  EXPECT_EQ(doc_.RowHeight(7), doc_.DefaultRowHeight());  // no cells
}

TEST_F(AutofitTest, RowsSetByHandAreKeptWhenAsked) {
  Put(1, 1, "20 points", 400);
  Put(2, 1, "20 points", 400);
  doc_.SetRowHeight(1, 600);
  doc_.SetRowHeight(2, 600);
  doc_.AutofitRow(1, 1, /*fit_manual_rows=*/false);
  EXPECT_EQ(doc_.RowHeight(1), 600);
  doc_.AutofitRow(2, 2, true, /*keep_height_automatic=*/false, /*adjustment=*/1.5);
  EXPECT_EQ(doc_.RowHeight(2), 765);
  EXPECT_FALSE(doc_.AutoRowHeight(2));
  doc_.AutofitRowsOnWorkbook();
  EXPECT_EQ(doc_.RowHeight(1), 600);
  EXPECT_EQ(doc_.RowHeight(2), 765);
}

TEST_F(AutofitTest, EveryWorksheetOfTheWorkbookIsFitted) {
  Put(1, 1, "a\nb", 200, true);
  doc_.SetActiveSheet(2);
  Put(3, 1, "big", 400);
  doc_.AutofitRowsOnWorkbook();
  Reload();
  EXPECT_EQ(doc_.RowHeight(3), 510);
  doc_.SetActiveSheet(1);
  EXPECT_EQ(doc_.RowHeight(1), 510);
}

TEST_F(AutofitTest, BadArgumentsChangeNothing) {
  Put(1, 1, "12345");
  const struct {
    std::function<void()> action;
    std::string message;
  } cases[] = {
      {[&] { doc_.AutofitCol(0, 3); }, "Invalid Column (-1)"},
      {[&] { doc_.AutofitCol(1, 257); }, "Invalid Column (256)"},
      {[&] { doc_.AutofitRow(1, 65537); }, "Invalid Row (65536)"},
      {[&] { doc_.AutofitCol(1, 1, false, 0); }, "The auto-fit adjustment \"0\" is not in the range 0.1-10"},
      {[&] { doc_.AutofitRow(1, 1, true, true, 11); }, "The auto-fit adjustment \"11\" is not in the range 0.1-10"},
      {[&] { doc_.AutofitRowsOnWorkbook(-1); }, "The auto-fit adjustment \"-1\" is not in the range 0.1-10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ErrorOf(c.action), c.message);
    EXPECT_EQ(doc_.ColumnWidth(1), doc_.DefaultColWidth());
    EXPECT_EQ(doc_.GetColumnFormat(1), -1);
  }
}

}  // namespace
}  // namespace xls::facade
