// Defined names, hyperlinks and auto-filters through the facade: what is
// added reads back the same after a save and a load, and bad arguments are
// refused with the engine's messages and change nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/xls/facade/document_test_support.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {
namespace {

// Runs the document through a fresh two-sheet workbook made by the fixture: a test adds or changes
// something by 1-based numbers, usually passes the document through Reload, and compares what the
// getters return. Reload replaces the document's content in place, so references taken from
// GetWorkbook() are fetched after it. Some tests go below the facade to the workbook globals,
// where names, SUPBOOK and EXTERNSHEET entries are held. Refusals are checked as message texts
// from ErrorOf, followed by a look at the state that had to survive.
class NamesLinksFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document_.Connect();
    // Two sheets let a name or filter sit on a sheet other than the first, and make 3 the first
    // invalid sheet number.
    document_.NewFile(2);
  }
  XlsDocument document_;
};

// Names.

TEST_F(NamesLinksFilterTest, AddedNamesReadBackAfterASave) {
  // The arguments run top row, left column, bottom row, right column, sheet: this is rows 1 to 3
  // of column 2 on sheet 1.
  document_.AddRange("Total", 1, 2, 3, 2, 1);
  document_.AddRange("Other_block", 5, 1, 10, 4, 2);
  Reload(document_);
  ASSERT_EQ(document_.RangeCount(), 2);
  EXPECT_EQ(document_.GetRangeName(1), "Total");
  EXPECT_EQ(document_.GetRangeR1(1), 1);
  EXPECT_EQ(document_.GetRangeR2(1), 3);
  EXPECT_EQ(document_.GetRangeC1(1), 2);
  EXPECT_EQ(document_.GetRangeC2(1), 2);
  EXPECT_EQ(document_.GetRangeSheet(1), 1);
  EXPECT_EQ(document_.GetRangeName(2), "Other_block");
  EXPECT_EQ(document_.GetRangeSheet(2), 2);
  EXPECT_EQ(document_.GetRangeC2(2), 4);
  // One local SUPBOOK counting the sheets, one EXTERNSHEET entry per sheet.
  model::References& refs = document_.GetWorkbook().Globals().references();
  ASSERT_EQ(refs.SupBookCount(), 1);
  EXPECT_TRUE(refs.SupBook(0)->IsLocal());
  // The SUPBOOK body starts with the sheet count, low byte first, so byte 0 alone is enough for
  // two sheets.
  EXPECT_EQ(refs.SupBook(0)->Data()[0], 2);
  EXPECT_EQ(refs.ExternRefs().size(), 2u);
}

// Both names lie on sheet 2, so the second AddRange has to find the entry made by the first
// instead of appending another.
TEST_F(NamesLinksFilterTest, TheSameSheetSharesOneExternSheetEntry) {
  document_.AddRange("A_one", 1, 1, 1, 1, 2);
  document_.AddRange("A_two", 2, 2, 2, 2, 2);
  EXPECT_EQ(document_.GetWorkbook().Globals().references().ExternRefs().size(), 1u);
}

TEST_F(NamesLinksFilterTest, SettersMoveTheBlockAndKeepTheSizeTotal) {
  document_.AddRange("Total", 1, 2, 3, 2, 1);
  // The block is briefly upside down here: row 4 is set as the top while the bottom is still 3,
  // and the same happens with the columns. The setters therefore have to accept one edge at a time
  // without comparing it with the opposite edge.
  document_.SetRangeR1(1, 4);
  document_.SetRangeR2(1, 9);
  document_.SetRangeC1(1, 3);
  document_.SetRangeC2(1, 5);
  Reload(document_);  // a wrong size total would misplace the sheets
  EXPECT_EQ(document_.GetRangeR1(1), 4);
  EXPECT_EQ(document_.GetRangeR2(1), 9);
  EXPECT_EQ(document_.GetRangeC1(1), 3);
  EXPECT_EQ(document_.GetRangeC2(1), 5);
}

TEST_F(NamesLinksFilterTest, BadNamesAndArgumentsAreRefused) {
  document_.AddRange("Total", 1, 1, 1, 1, 1);
  struct Case {
    std::string name;
    int r1, c1, r2, c2, sheet;
    std::string error;
  };
  // Duplicates are matched without regard to case, and text that reads as a cell reference in A1
  // or R1C1 style is no name: iv65536 is the last cell of the 256 by 65536 grid. Row and column
  // errors quote the 0-based number, so row 0 gives -1 and column 257 gives 256, while the sheet
  // error quotes the 1-based number as passed.
  const std::vector<Case> cases = {
      {"total", 1, 1, 1, 1, 1, "Name already exists: total"},
      {"", 1, 1, 1, 1, 1, "Invalid name: \"\""},
      {"1abc", 1, 1, 1, 1, 1, "Invalid name: \"1abc\""},
      {"A1", 1, 1, 1, 1, 1, "Invalid name: \"A1\""},
      {"iv65536", 1, 1, 1, 1, 1, "Invalid name: \"iv65536\""},
      {"R1C1", 1, 1, 1, 1, 1, "Invalid name: \"R1C1\""},
      {"r", 1, 1, 1, 1, 1, "Invalid name: \"r\""},
      {"has space", 1, 1, 1, 1, 1, "Invalid name: \"has space\""},
      {std::string(256, 'x'), 1, 1, 1, 1, 1, "Invalid name: \"" + std::string(256, 'x') + "\""},
      {"Ok", 0, 1, 1, 1, 1, "Invalid Row (-1)"},
      {"Ok", 1, 1, 1, 257, 1, "Invalid Column (256)"},
      {"Ok", 3, 1, 2, 1, 1, "Invalid cell range"},
      {"Ok", 1, 1, 1, 1, 3, "Sheet number \"3\" invalid. Must be between 1 and 2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { document_.AddRange(c.name, c.r1, c.c1, c.r2, c.c2, c.sheet); }), c.error) << c.name;
  }
  // The count is still 1, so a refused AddRange leaves no half-made name behind.
  EXPECT_EQ(document_.RangeCount(), 1);
  EXPECT_EQ(ErrorOf([&] { document_.GetRangeName(2); }),
            "The index \"2\" of the property \"Range\" is not in the range 1-1");
  EXPECT_EQ(ErrorOf([&] { document_.SetRangeR1(1, 70000); }), "Invalid Row (69999)");
  EXPECT_EQ(document_.GetRangeR1(1), 1);
  // Names that are valid.
  for (const char* name : {"_x", "\\x", "Sales.2024", "Q1_total", "RC1x", "ABCD1"}) {
    EXPECT_TRUE(model::WorkbookGlobals::IsValidRangeName(name)) << name;
  }
}

TEST_F(NamesLinksFilterTest, ANameOfAnotherFormulaGivesMinusOneAndRefusesSetters) {
  // A name whose formula is a number, not a block.
  auto record = biff::NameRecord::Create(0, "Rate", 0, 0, biff::NameArea{});
  std::vector<uint8_t> body(record->Body().begin(), record->Body().end());
  // The formula of an area name is a single 11-byte 3-D area token at the end of the body, so
  // cutting 11 bytes removes exactly the formula.
  const size_t formula = body.size() - 11;
  body.resize(formula);
  body.insert(body.end(), {0x1E, 0x05, 0x00});  // an integer token
  // Offset 4 holds the formula's length in bytes; it must match the 3-byte token that replaced the
  // area.
  body[4] = 3;
  document_.GetWorkbook().Globals().AddName(std::make_unique<biff::NameRecord>(biff::kIdName, body));
  EXPECT_EQ(document_.GetRangeName(1), "Rate");
  // The getters report a name without a block as -1, whereas a setter raises an error, since it
  // has no coordinates to write to.
  EXPECT_EQ(document_.GetRangeR1(1), -1);
  EXPECT_EQ(document_.GetRangeC2(1), -1);
  EXPECT_EQ(document_.GetRangeSheet(1), -1);
  EXPECT_EQ(ErrorOf([&] { document_.SetRangeC1(1, 2); }), "The name \"Rate\" does not refer to a range of cells");
}

// Hyperlinks.

TEST_F(NamesLinksFilterTest, HyperLinksOfEveryKindReadBackAfterASave) {
  // The kinds fill different fields: a local link has a text mark and no target, a file link may
  // have both, and non-ASCII letters occur in a caption and in a path.
  const std::vector<HyperLink> links = {
      {HyperLinkKind::kUrl, "Home", "https://example.org/a?b=1", "", "Go home"},
      {HyperLinkKind::kUrl, "", "mailto:someone@example.org", "", ""},
      {HyperLinkKind::kLocal, "Second sheet", "", "Sheet2!B3", ""},
      {HyperLinkKind::kFile, "", "..\\docs\\plan.xls", "Sheet1!A1", ""},
      {HyperLinkKind::kFile, "Über", "C:\\Berichte\\Übersicht.xls", "", ""},
      {HyperLinkKind::kUnc, "", "\\\\server\\share\\file.txt", "", ""},
  };
  for (size_t i = 0; i < links.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    // CellRange takes left, top, right, bottom. One row per link in rising order makes the sorted
    // index equal the insertion order, which the comparison below relies on.
    document_.AddHyperLink(links[i], CellRange{1, row, 2, row});
  }
  Reload(document_);
  ASSERT_EQ(document_.HyperLinkCount(), static_cast<int>(links.size()));
  for (size_t i = 0; i < links.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    EXPECT_EQ(document_.GetHyperLink(index), links[i]) << i;
    const CellRange range = document_.GetHyperLinkCellRange(index);
    EXPECT_EQ(range.top, index);
    EXPECT_EQ(range.bottom, index);
    EXPECT_EQ(range.left, 1);
    EXPECT_EQ(range.right, 2);
  }
}

TEST_F(NamesLinksFilterTest, HyperLinksStaySortedAndCanBeChangedAndDeleted) {
  document_.AddHyperLink({HyperLinkKind::kUrl, "", "http://b.example", "", ""}, CellRange{1, 5, 1, 5});
  // Added second but higher up on the sheet, so it becomes link 1: indexes follow position, not
  // the order of adding.
  document_.AddHyperLink({HyperLinkKind::kUrl, "", "http://a.example", "", ""}, CellRange{1, 2, 1, 2});
  EXPECT_EQ(document_.GetHyperLink(1).target, "http://a.example");
  // Moving the link from row 2 to row 9 takes it past the one in row 5, so its index changes from
  // 1 to 2. An index held across this call may point at a different link.
  document_.SetHyperLinkCellRange(1, CellRange{3, 9, 4, 9});
  EXPECT_EQ(document_.GetHyperLink(2).target, "http://a.example");
  EXPECT_EQ(document_.GetHyperLinkCellRange(2).left, 3);
  // Replaces the link's content but keeps its cells, which is why row 9 is still expected after
  // the reload.
  document_.SetHyperLink(2, {HyperLinkKind::kLocal, "", "", "Sheet1!A1", "tip"});
  Reload(document_);
  EXPECT_EQ(document_.GetHyperLink(2).text_mark, "Sheet1!A1");
  EXPECT_EQ(document_.GetHyperLink(2).hint, "tip");
  EXPECT_EQ(document_.GetHyperLinkCellRange(2).top, 9);
  document_.DeleteHyperLink(1);
  ASSERT_EQ(document_.HyperLinkCount(), 1);
  EXPECT_EQ(document_.GetHyperLink(1).text_mark, "Sheet1!A1");
}

TEST_F(NamesLinksFilterTest, BadHyperLinksAreRefusedAndChangeNothing) {
  document_.AddHyperLink({HyperLinkKind::kUrl, "", "http://a.example", "", ""}, CellRange{1, 1, 1, 1});
  // A caption alone does not make a link. The local link below fails with the same text, because
  // what it lacks is its text mark.
  EXPECT_EQ(ErrorOf([&] { document_.AddHyperLink({HyperLinkKind::kUrl, "x", "", "", ""}, CellRange{1, 1, 1, 1}); }),
            "The hyperlink has no target");
  EXPECT_EQ(ErrorOf([&] { document_.AddHyperLink({HyperLinkKind::kLocal, "", "", "", ""}, CellRange{1, 1, 1, 1}); }),
            "The hyperlink has no target");
  EXPECT_EQ(ErrorOf([&] {
              document_.AddHyperLink({HyperLinkKind::kUrl, "", std::string(5000, 'a'), "", ""}, CellRange{1, 1, 1, 1});
            }),
            "The hyperlink is too long");
  EXPECT_EQ(ErrorOf([&] {
              document_.AddHyperLink({HyperLinkKind::kUrl, "", "http://x", "", ""}, CellRange{1, 2, 1, 1});
            }),
            "Invalid cell range");
  EXPECT_EQ(ErrorOf([&] { document_.SetHyperLink(1, {HyperLinkKind::kUrl, "", "", "", ""}); }),
            "The hyperlink has no target");
  EXPECT_EQ(ErrorOf([&] { document_.DeleteHyperLink(2); }),
            "The index \"2\" of the property \"HyperLink\" is not in the range 1-1");
  ASSERT_EQ(document_.HyperLinkCount(), 1);
  EXPECT_EQ(document_.GetHyperLink(1).target, "http://a.example");
}

// Auto-filter.

TEST_F(NamesLinksFilterTest, AutoFilterIsAHiddenLocalNameAndAnInfoRecord) {
  // The filter calls act on the active sheet, so the sheet is selected again after the reload.
  document_.SetActiveSheet(2);
  EXPECT_FALSE(document_.HasAutoFilter());
  document_.SetAutoFilter(2, 1, 10, 3);
  Reload(document_);
  document_.SetActiveSheet(2);
  EXPECT_TRUE(document_.HasAutoFilter());
  // With a row and column, the answer is true just for the filter's top row within its columns:
  // (2, 3) is inside, row 3 is already data, and column 4 lies past the right edge.
  EXPECT_TRUE(document_.HasAutoFilter(2, 3));
  EXPECT_FALSE(document_.HasAutoFilter(3, 3));
  EXPECT_FALSE(document_.HasAutoFilter(2, 4));
  const CellRange range = document_.GetAutoFilterRange();
  EXPECT_EQ(range.top, 2);
  EXPECT_EQ(range.left, 1);
  EXPECT_EQ(range.bottom, 10);
  EXPECT_EQ(range.right, 3);
  model::WorkbookGlobals& globals = document_.GetWorkbook().Globals();
  ASSERT_EQ(globals.NameCount(), 1);
  // 0x0021 combines the hidden bit 0x0001 with the built-in name bit 0x0020.
  EXPECT_EQ(globals.Name(0).Options(), 0x0021);
  EXPECT_EQ(globals.Name(0).SheetScope(), 2);
  EXPECT_EQ(globals.Name(0).Name(), "_FilterDatabase");
  EXPECT_EQ(document_.GetRangeSheet(1), 2);
  document_.SetActiveSheet(1);
  EXPECT_FALSE(document_.HasAutoFilter());
  // A sheet without a filter gives an error here, not an empty range, so callers ask HasAutoFilter
  // first.
  EXPECT_EQ(ErrorOf([&] { document_.GetAutoFilterRange(); }), "The sheet has no auto-filter");
}

TEST_F(NamesLinksFilterTest, SettingAgainMovesTheFilterAndRemovingDropsIt) {
  document_.SetAutoFilter(1, 1, 5, 2);
  // The second call has to replace the range of the existing name; a second _FilterDatabase for
  // the sheet would make the count 2.
  document_.SetAutoFilter(3, 2, 8, 6);
  EXPECT_EQ(document_.GetWorkbook().Globals().NameCount(), 1);
  EXPECT_EQ(document_.GetAutoFilterRange().right, 6);
  document_.RemoveAutoFilter();
  Reload(document_);
  EXPECT_FALSE(document_.HasAutoFilter());
  EXPECT_EQ(document_.GetWorkbook().Globals().NameCount(), 0);
  // Top row 5 lies below bottom row 4. The refusal must come before a filter is created, as the
  // next check shows.
  EXPECT_EQ(ErrorOf([&] { document_.SetAutoFilter(5, 1, 4, 1); }), "Invalid cell range");
  EXPECT_FALSE(document_.HasAutoFilter());
}

}  // namespace
}  // namespace xls::facade
