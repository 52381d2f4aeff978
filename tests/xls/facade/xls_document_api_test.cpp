// The document API beyond the export road: deleting and clearing sheets,
// merged cells, panes, row and column layout, page breaks, sheet and print
// settings, workbook options, and the operations the engine refuses. Each
// change is also saved and loaded again, so it is checked in the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/xls/facade/document_test_support.h"
#include "tests/xls/corpus_guard.h"
#include "xls/biff/record_ids.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"
#include "xls/model/merged_cells.h"
#include "xls/model/work_sheet.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Corners of a merged range as row, column, row, column, counted from 1 like the arguments of
// MergeCells. The defaulted equality lets ElementsAre and EXPECT_EQ compare whole ranges.
struct Range {
  int r1, c1, r2, c2;
  bool operator==(const Range&) const = default;
};

// Found by argument-dependent lookup, so it must stay in the namespace of Range. A failed match
// then prints 2,1:4,3 instead of raw bytes.
void PrintTo(const Range& r, std::ostream* os) { *os << r.r1 << "," << r.c1 << ":" << r.r2 << "," << r.c2; }

class ApiTest : public ::testing::Test {
 protected:
  // Each test gets a fresh workbook of three sheets, with Sheet1 addressed until the test calls
  // SetActiveSheet.
  void SetUp() override {
    doc_.Connect();
    doc_.NewFile(3);
  }

  // Saves and loads the workbook back into the same document (active sheet kept).
  void Reload() { ReloadKeepingActiveSheet(doc_); }
  bool OpenCorpus(const std::string& name) { return OpenCorpusFile(doc_, name); }

  // The name getter works on the addressed sheet, so the loop moves through the sheets and then
  // puts the caller's sheet back. Without that last step, later calls in a test would reach the
  // last sheet.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    const int active = doc_.ActiveSheet();
    for (int i = 1; i <= doc_.SheetCount(); ++i) {
      doc_.SetActiveSheet(i);
      names.push_back(doc_.ActiveSheetName());
    }
    doc_.SetActiveSheet(active);
    return names;
  }

  // The list is indexed from 0, while the corners it returns count from 1. The order is the
  // document's own, so tests that compare the result also check the order.
  std::vector<Range> Merged() {
    std::vector<Range> list;
    for (int i = 0; i < doc_.CellMergedListCount(); ++i) {
      Range r{};
      doc_.GetCellMergedList(i, r.r1, r.c1, r.r2, r.c2);
      list.push_back(r);
    }
    return list;
  }

  // ActiveSheet counts from 1 and Sheets from 0, hence the subtraction. The result of AsWorkSheet
  // is dereferenced unchecked, so the addressed sheet must be a worksheet. Call this again after
  // Reload instead of keeping the reference, because loading fills the document anew.
  model::WorkSheet& Sheet() { return *doc_.GetWorkbook().Sheets(doc_.ActiveSheet() - 1).AsWorkSheet(); }

  XlsDocument doc_;
};

// Merged cells -----------------------------------------------------------------

TEST_F(ApiTest, MergesAreListedOrderedAndKeptByTheFile) {
  doc_.MergeCells(4, 3, 2, 1);  // corners in any order
  doc_.MergeCells(10, 10, 10, 12);
  doc_.MergeCells(5, 5, 5, 5);  // one cell: nothing to merge
  Reload();
  // The corners 4,3 and 2,1 come back sorted as 2,1:4,3, and the one-cell merge at 5,5 has left no
  // entry.
  EXPECT_THAT(Merged(), ElementsAre(Range{2, 1, 4, 3}, Range{10, 10, 10, 12}));
  // The four variables are both input and output: they go in as the cell 3,2 and come back as the
  // bounds of the merge around it. When no merge is found, as for 9,9 below, they keep their
  // values.
  int r1 = 3, c1 = 2, r2 = 3, c2 = 2;
  EXPECT_TRUE(doc_.GetCellMergedBounds(r1, c1, r2, c2));
  EXPECT_EQ((Range{r1, c1, r2, c2}), (Range{2, 1, 4, 3}));
  r1 = 9, c1 = 9, r2 = 9, c2 = 9;
  EXPECT_FALSE(doc_.GetCellMergedBounds(r1, c1, r2, c2));
  EXPECT_EQ((Range{r1, c1, r2, c2}), (Range{9, 9, 9, 9}));
}

TEST_F(ApiTest, OverlappingMergesAreRefusedAndChangeNothing) {
  doc_.MergeCells(2, 2, 4, 4);
  // The cases are the same range, a shared corner at either end, a row band and a column band that
  // cross the merge with no corner inside it, and a range that encloses it. A test of corners
  // alone would miss the bands and the enclosing range.
  const struct {
    int r1, c1, r2, c2;
  } overlaps[] = {{2, 2, 4, 4}, {4, 4, 6, 6}, {1, 1, 2, 2}, {3, 1, 3, 10}, {1, 3, 10, 3}, {1, 1, 10, 10}};
  for (const auto& o : overlaps) {
    EXPECT_EQ(ErrorOf([&] { doc_.MergeCells(o.r1, o.c1, o.r2, o.c2); }), "Merged ranges can't overlap");
  }
  // The message gives the index counted from 0, so row 0 is reported as -1 and column 257 as 256.
  EXPECT_EQ(ErrorOf([&] { doc_.MergeCells(0, 1, 2, 2); }), "Invalid Row (-1)");
  EXPECT_EQ(ErrorOf([&] { doc_.MergeCells(1, 1, 2, 257); }), "Invalid Column (256)");
  EXPECT_THAT(Merged(), ElementsAre(Range{2, 2, 4, 4}));
}

TEST_F(ApiTest, UnmergeTakesEveryRangeItMeets) {
  doc_.MergeCells(1, 1, 2, 2);
  doc_.MergeCells(1, 4, 2, 5);
  doc_.MergeCells(10, 1, 11, 1);
  // The range 2,2:2,4 covers one cell of each of the first two merges. Both go entirely, since a
  // merge is removed as a whole and not trimmed; the merge in row 10 is not met and stays.
  doc_.UnMergeCells(2, 2, 2, 4);
  doc_.UnMergeCells(20, 20, 20, 20);  // nothing there
  Reload();
  EXPECT_THAT(Merged(), ElementsAre(Range{10, 1, 11, 1}));
}

TEST_F(ApiTest, ManyMergesSplitIntoRecordsOf513) {
  for (int i = 0; i < 1100; ++i) doc_.MergeCells(i + 1, 1, i + 1, 2);
  Reload();
  int records = 0;
  const biff::BaseRecordList& ranges = Sheet().ranges();
  // Ranges holds records of several kinds, so the count filters by id. The 1100 merges fill two
  // records of 513 and leave 74 for a third.
  for (int i = 0; i < ranges.Count(); ++i) records += ranges[i]->Id() == biff::kIdMergeCells ? 1 : 0;
  EXPECT_EQ(records, 3);  // 513, 513 and 74
  // The document joins the records into one list: index 1099 is entry 73 of the third record,
  // because 1099 - 2 * 513 = 73.
  ASSERT_EQ(doc_.CellMergedListCount(), 1100);
  int r1, c1, r2, c2;
  doc_.GetCellMergedList(1099, r1, c1, r2, c2);
  EXPECT_EQ((Range{r1, c1, r2, c2}), (Range{1100, 1, 1100, 2}));
  EXPECT_EQ(ErrorOf([&] { doc_.GetCellMergedList(1100, r1, c1, r2, c2); }),
            "The index \"1100\" of the property \"CellMergedList\" is not in the range 0-1099");
}

TEST_F(ApiTest, MergesOfALoadedFileStayAmongItsConditionalFormats) {
  if (!OpenCorpus("poi_features.xls")) WR_CORPUS_MISSING("poi_features.xls");
  doc_.SetActiveSheet(3);
  const std::vector<Range> before = Merged();
  // Without merges already in the sheet, the comparison at the end would not show that the loaded
  // ones are kept in order.
  ASSERT_FALSE(before.empty());
  doc_.MergeCells(60, 10, 61, 11);
  Reload();
  std::vector<Range> expected = before;
  // A new merge goes to the end of the list, behind the loaded ones.
  expected.push_back({60, 10, 61, 11});
  EXPECT_EQ(Merged(), expected);
}

// Sheets -----------------------------------------------------------------------

TEST_F(ApiTest, DeleteSheetKeepsTheRestAndTheAddressedSheet) {
  // The value 3 marks the third sheet. Deleting sheet 2 moves it to number 2, and the addressed
  // number must follow it, or later calls would silently work on another sheet.
  doc_.SetActiveSheet(3);
  doc_.SetCellValue(1, 1, Variant::Number(3));
  doc_.DeleteSheet(2);
  EXPECT_EQ(doc_.ActiveSheet(), 2);  // still the sheet that was third
  EXPECT_EQ(doc_.GetCellValue(1, 1).AsNumber(), 3);
  Reload();
  EXPECT_EQ(Names().size(), 2u);
  EXPECT_EQ(doc_.GetCellValue(1, 1).AsNumber(), 3);
}

TEST_F(ApiTest, DeleteSheetRefusesTheLastSheetAndBadNumbers) {
  // Both calls delete number 1, because the next sheet moves into that place each time. One of the
  // three sheets is left.
  doc_.DeleteSheet(1);
  doc_.DeleteSheet(1);
  EXPECT_EQ(ErrorOf([&] { doc_.DeleteSheet(1); }), "Can't delete the last sheet of a workbook");
  // With one sheet left, number 2 gets the range error and not the last-sheet error, so the number
  // is checked first.
  EXPECT_EQ(ErrorOf([&] { doc_.DeleteSheet(2); }), "Sheet number \"2\" invalid. Must be between 1 and 1");
  EXPECT_EQ(ErrorOf([&] { doc_.DeleteSheet(0); }), "Sheet number \"0\" invalid. Must be between 1 and 1");
  EXPECT_EQ(doc_.SheetCount(), 1);
}

TEST_F(ApiTest, DeletingTheOpeningSheetSelectsAVisibleNeighbour) {
  doc_.SetActiveSheet(2);
  // This hides sheet 2, the addressed one. Sheet 1 is then selected as the one the workbook opens
  // on, and its deletion leaves the hidden sheet at index 0 and the former third at index 1.
  doc_.SetActiveSheetVisible(false);
  doc_.SelectSheet(1);
  doc_.DeleteSheet(1);  // the hidden sheet is next: the one after it opens
  model::WorkbookGlobals& globals = doc_.GetWorkbook().Globals();
  // The index in the globals counts from 0, so 1 is the visible sheet. The selected flags must
  // agree with it.
  EXPECT_EQ(globals.ActiveSheet(), 1);
  EXPECT_TRUE(doc_.GetWorkbook().Sheets(1).Selected());
  EXPECT_FALSE(doc_.GetWorkbook().Sheets(0).Selected());
  // A save refuses a selected hidden sheet, so an empty error also confirms the choice of
  // neighbour.
  EXPECT_EQ(ErrorOf([&] { Reload(); }), "");
}

TEST_F(ApiTest, DeletingASheetShiftsReferencesAndNames) {
  if (!OpenCorpus("poi_features.xls")) WR_CORPUS_MISSING("poi_features.xls");
  model::WorkbookGlobals& globals = doc_.GetWorkbook().Globals();
  // This has to be a copy, since the deletion rewrites the table; the list taken after the
  // deletion can be a reference.
  const std::vector<model::ExternRef> before = globals.references().ExternRefs();
  const int local = globals.references().LocalSupBook();
  ASSERT_GE(local, 0);
  doc_.SelectSheet(2);
  doc_.DeleteSheet(1);
  const std::vector<model::ExternRef>& after = globals.references().ExternRefs();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    // Entries that point at another workbook do not depend on the sheet numbers here and must stay
    // equal.
    if (before[i].SupBookRecord != local) {
      EXPECT_EQ(after[i], before[i]);
    } else if (before[i].FirstSheet == 0 && before[i].LastSheet == 0) {
      // A reference to just the deleted sheet keeps its entry and is marked 0xFFFF. The size check
      // above matters for the same reason: formulas refer to entries by position, so removing one
      // would shift the others.
      EXPECT_EQ(after[i].FirstSheet, 0xFFFF);
    } else if (before[i].FirstSheet < 0xFFFE) {
      // A reference from sheet 3 to 3 becomes 2 to 2. Values from 0xFFFE up are markers, not sheet
      // numbers, and are left out. A range from sheet 0 to a later sheet would also land here and
      // expect -1, so the corpus file must hold none.
      EXPECT_EQ(after[i].FirstSheet, before[i].FirstSheet - 1) << i;
      EXPECT_EQ(after[i].LastSheet, before[i].LastSheet - 1) << i;
    }
  }
  EXPECT_EQ(globals.references().SupBook(local)->Data()[0], 4);  // five sheets less one
  // LocalName belonged to the third sheet: it now belongs to the second.
  bool found = false;
  for (int i = 0; i < globals.Names().Count(); ++i) {
    const auto body = globals.Names()[i]->Body();
    // Byte 3 of a NAME body is the length of the name in characters, and the characters begin at
    // byte 15. The slice assumes one byte per character, which fits LocalName.
    const std::string text(body.begin() + 15, body.begin() + 15 + body[3]);
    if (text == "LocalName") {
      found = true;
      // Byte 8 is the low byte of the owning sheet's number, counted from 1.
      EXPECT_EQ(body[8], 2);
    }
  }
  // Guards against a loop that passes because it did not meet the name at all.
  EXPECT_TRUE(found);
  EXPECT_EQ(ErrorOf([&] { Reload(); }), "");
}

TEST_F(ApiTest, ClearSheetEmptiesContentsAndKeepsSettings) {
  doc_.SetCellValue(2, 2, Variant::Number(1));
  doc_.MergeCells(4, 1, 5, 2);
  doc_.SetColumnWidth(3, 5000);
  doc_.InsertHPageBreak(10);
  doc_.SetSheetZoom(150);
  doc_.ClearSheet();
  Reload();
  EXPECT_EQ(doc_.MaxRow(), 0);
  EXPECT_EQ(doc_.CellMergedListCount(), 0);
  // With its own width gone, column 3 falls back to the default. Zoom and name belong to the
  // sheet's settings and outlive the clearing.
  EXPECT_EQ(doc_.ColumnWidth(3), doc_.DefaultColWidth());
  EXPECT_FALSE(doc_.HasHPageBreak(10));
  EXPECT_EQ(doc_.SheetZoom(), 150);
  EXPECT_EQ(doc_.ActiveSheetName(), "Sheet1");
}

TEST_F(ApiTest, VisibilityHasThreeStates) {
  // The second sheet is addressed but not selected. If the selected sheet were hidden, the save
  // inside Reload would be refused.
  doc_.SetActiveSheet(2);
  // Each value differs from the one before it, so a setter that did nothing would show. The loop
  // ends on 2, which the check below expects to read as not visible.
  for (int visibility : {2, 1, 0, 2}) {
    doc_.SetActiveSheetVisibility(visibility);
    Reload();
    EXPECT_EQ(doc_.ActiveSheetVisibility(), visibility);
  }
  EXPECT_FALSE(doc_.ActiveSheetVisible());
  EXPECT_EQ(ErrorOf([&] { doc_.SetActiveSheetVisibility(3); }),
            "The index \"3\" of the property \"ActiveSheetVisibility\" is not in the range 0-2");
  EXPECT_EQ(doc_.ActiveSheetCodeName(), "");
}

// Cells ------------------------------------------------------------------------

TEST_F(ApiTest, ColIndexIsThePlaceInTheRow) {
  // The cells are written in the order 7, 2, 4 but numbered by column, which gives 1, 2 and 3 for
  // columns 2, 4 and 7. An absent cell or an empty row gives 0.
  doc_.SetCellValue(3, 7, Variant::Number(1));
  doc_.SetCellValue(3, 2, Variant::Number(2));
  doc_.AssignCellValueX2(3, 4, CellValue{Variant::Number(5), -1, false});
  EXPECT_EQ(doc_.ColIndex(3, 2), 1);
  EXPECT_EQ(doc_.ColIndex(3, 4), 2);
  EXPECT_EQ(doc_.ColIndex(3, 7), 3);
  EXPECT_EQ(doc_.ColIndex(3, 5), 0);
  EXPECT_EQ(doc_.ColIndex(4, 5), 0);
  EXPECT_EQ(doc_.GetCellValueX2(3, 4).value.AsNumber(), 5);
  EXPECT_EQ(ErrorOf([&] { doc_.ColIndex(3, 0); }), "Invalid Column (-1)");
}

// Rows, columns, panes and page breaks -----------------------------------------

TEST_F(ApiTest, PanesFreezeAndSplit) {
  doc_.FreezePanes(2, 1);
  Reload();
  // The start value -1 shows that the getters really write their results, because 0 is one of the
  // expected answers.
  int rows = -1, cols = -1, x = -1, y = -1;
  doc_.GetFrozenPanes(rows, cols);
  doc_.GetSplitWindow(x, y);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // A split replaces the freeze, so the frozen row count must drop to 0. FreezePanes(0, 0) in turn
  // removes the split.
  doc_.SplitWindow(1200, 600);
  Reload();
  doc_.GetFrozenPanes(rows, cols);
  doc_.GetSplitWindow(x, y);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(x, 1200);
  EXPECT_EQ(y, 600);
  doc_.FreezePanes(0, 0);
  doc_.GetSplitWindow(x, y);
  EXPECT_EQ(x, 0);
  // Here the argument is a number of rows, so the message shows it unchanged, while MergeCells
  // reports its row less one.
  EXPECT_EQ(ErrorOf([&] { doc_.FreezePanes(65536, 0); }), "Invalid Row (65536)");
  EXPECT_EQ(ErrorOf([&] { doc_.FreezePanes(-1, 0); }), "Invalid Row (-1)");
}

TEST_F(ApiTest, RowAndColumnLayoutSurvivesASave) {
  const int xf = doc_.AddFormat(CellFormat{});
  doc_.SetColumnFormat(4, xf);
  doc_.SetRowFormat(6, xf);
  doc_.SetRowHeight(7, 600);
  // Row 7 gets a height of its own with automatic height off. Row 6 has just a format, which must
  // leave its automatic height on.
  doc_.SetAutoRowHeight(7, false);
  doc_.SetRowOutlineLevel(8, 3);
  doc_.SetColOutlineLevel(9, 2);
  doc_.SetColumnHidden(5, true);
  doc_.SetRowHidden(9, true);
  Reload();
  EXPECT_EQ(doc_.GetColumnFormat(4), xf);
  EXPECT_EQ(doc_.GetRowFormat(6), xf);
  EXPECT_FALSE(doc_.AutoRowHeight(7));
  EXPECT_TRUE(doc_.AutoRowHeight(6));
  EXPECT_EQ(doc_.RowHeight(7), 600);
  EXPECT_EQ(doc_.GetRowOutlineLevel(8), 3);
  EXPECT_EQ(doc_.GetColOutlineLevel(9), 2);
  // Hiding is kept apart from the size: this getter gives 0 for a hidden column, while ColumnWidth
  // still gives the width it will have when shown again. Row 9 follows the same rule.
  EXPECT_EQ(doc_.ColumnWidthHiddenIsZero(5), 0);
  EXPECT_GT(doc_.ColumnWidth(5), 0);
  EXPECT_EQ(doc_.RowHeightHiddenIsZero(9), 0);
  EXPECT_GT(doc_.RowHeight(9), 0);
}

TEST_F(ApiTest, LayoutArgumentsAreChecked) {
  // The highest valid format index. The call below passes the list's size, the first index past
  // the end.
  const std::string count = std::to_string(doc_.FormatListCount() - 1);
  EXPECT_EQ(ErrorOf([&] { doc_.SetColumnFormat(1, doc_.FormatListCount()); }),
            "The index \"" + std::to_string(doc_.FormatListCount()) + "\" of the property \"ColumnFormat\" is not in the range 0-" + count);
  EXPECT_EQ(ErrorOf([&] { doc_.SetRowOutlineLevel(1, 8); }),
            "The index \"8\" of the property \"RowOutlineLevel\" is not in the range 0-7");
  EXPECT_EQ(ErrorOf([&] { doc_.SetColOutlineLevel(257, 1); }), "Invalid Column (256)");
  // A break carries the number of the row above it, so the last row, 65536, cannot have one; the
  // same holds for column 256.
  EXPECT_EQ(ErrorOf([&] { doc_.InsertHPageBreak(65536); }),
            "The index \"65536\" of the property \"HPageBreak\" is not in the range 1-65535");
  EXPECT_EQ(ErrorOf([&] { doc_.InsertVPageBreak(0); }),
            "The index \"0\" of the property \"VPageBreak\" is not in the range 1-255");
}

TEST_F(ApiTest, PageBreaksAreAddedFoundAndRemoved) {
  doc_.InsertHPageBreak(20);
  doc_.InsertHPageBreak(10);
  doc_.InsertHPageBreak(10);  // once is enough
  doc_.InsertVPageBreak(3);
  Reload();
  EXPECT_TRUE(doc_.HasHPageBreak(10));
  EXPECT_TRUE(doc_.HasHPageBreak(20));
  EXPECT_FALSE(doc_.HasHPageBreak(11));
  EXPECT_TRUE(doc_.HasVPageBreak(3));
  // One deletion must clear row 10 although it was inserted twice, which shows that the second
  // insertion added nothing.
  doc_.DeleteHPageBreak(10);
  doc_.DeleteVPageBreak(3);
  doc_.DeleteVPageBreak(4);  // not there
  Reload();
  EXPECT_FALSE(doc_.HasHPageBreak(10));
  EXPECT_TRUE(doc_.HasHPageBreak(20));
  EXPECT_FALSE(doc_.HasVPageBreak(3));
  EXPECT_EQ(Sheet().v_page_breaks().Count(), 0);  // no empty record left
}

TEST_F(ApiTest, PageBreaksAreBounded) {
  // Fills the list to its limit of 1026. The next insertion is refused with the count it would
  // have reached, 1027, and row 2000 must not be left behind.
  for (int row = 1; row <= 1026; ++row) doc_.InsertHPageBreak(row);
  EXPECT_EQ(ErrorOf([&] { doc_.InsertHPageBreak(2000); }),
            "Too many entries for this kind of record (1027 out of a maximum of 1026)");
  EXPECT_FALSE(doc_.HasHPageBreak(2000));
}

TEST_F(ApiTest, MakePageBreaksFillsPagesOfVisibleRows) {
  for (int row = 1; row <= 10; ++row) doc_.SetCellValue(row, 1, Variant::Number(row));
  doc_.SetRowHeight(4, 1000);
  doc_.SetRowHidden(8, true);
  doc_.InsertHPageBreak(2);  // replaced
  doc_.MakePageBreaks(1100);  // rows are 255 high: four a page, row 4 alone
  std::vector<int> breaks;
  // The scan runs past the last filled row, so it would also catch a break after row 10. Row 2
  // must be missing, since the earlier manual break is replaced.
  for (int row = 1; row < 20; ++row) {
    if (doc_.HasHPageBreak(row)) breaks.push_back(row);
  }
  // Rows 1-3 (765), row 4 (1000), rows 5-7 and 9 (hidden 8 counts 0), row 10.
  EXPECT_THAT(breaks, ElementsAre(3, 4, 9));
}

// Settings ---------------------------------------------------------------------

struct BoolSetting {
  const char* name;
  // Holds either a pointer to a member, called with the document as its first argument, or a
  // lambda that makes the same call.
  std::function<bool(XlsDocument&)> get;
  std::function<void(XlsDocument&, bool)> set;
};

TEST_F(ApiTest, BooleanSettingsTurnBothWaysAndSurviveASave) {
  const BoolSetting settings[] = {
      {"ShowGridLines", &XlsDocument::ShowGridLines, &XlsDocument::SetShowGridLines},
      {"ShowGridHeaders", &XlsDocument::ShowGridHeaders, &XlsDocument::SetShowGridHeaders},
      {"PrintGridLines", &XlsDocument::PrintGridLines, &XlsDocument::SetPrintGridLines},
      {"PrintHCentered", &XlsDocument::PrintHCentered, &XlsDocument::SetPrintHCentered},
      {"PrintVCentered", &XlsDocument::PrintVCentered, &XlsDocument::SetPrintVCentered},
      {"PrintToFit", &XlsDocument::PrintToFit, &XlsDocument::SetPrintToFit},
      {"OutlineSummaryRowsBelowDetail", &XlsDocument::OutlineSummaryRowsBelowDetail,
       &XlsDocument::SetOutlineSummaryRowsBelowDetail},
      {"OutlineSummaryColsRightOfDetail", &XlsDocument::OutlineSummaryColsRightOfDetail,
       &XlsDocument::SetOutlineSummaryColsRightOfDetail},
      {"Options1904Dates", [](XlsDocument& d) { return d.Options1904Dates(); }, &XlsDocument::SetOptions1904Dates},
      {"OptionsR1C1", &XlsDocument::OptionsR1C1, &XlsDocument::SetOptionsR1C1},
      {"OptionsPrecisionAsDisplayed", [](XlsDocument& d) { return d.OptionsPrecisionAsDisplayed(); },
       &XlsDocument::SetOptionsPrecisionAsDisplayed},
  };
  for (const BoolSetting& s : settings) {
    // Whatever the default is, on, off, on forces at least two changes, so a setter without effect
    // is caught. The document is shared by the settings, and each one stays on while the next are
    // tested.
    for (bool value : {true, false, true}) {
      SCOPED_TRACE(std::string(s.name) + (value ? " on" : " off"));
      // The template keeps every one of them.
      ASSERT_EQ(ErrorOf([&] { s.set(doc_, value); }), "");
      Reload();
      EXPECT_EQ(s.get(doc_), value);
    }
  }
}

TEST_F(ApiTest, NumberSettingsAndTheirRanges) {
  doc_.SetSheetZoom(250);
  doc_.SetPageHeader("&CTop 页眉");
  doc_.SetPageFooter("Page &P");
  doc_.SetMargins({0.5, 0.6, 0.7, 0.8, 0.2, 0.3});
  Reload();
  EXPECT_EQ(doc_.SheetZoom(), 250);
  EXPECT_EQ(doc_.PageHeader(), "&CTop 页眉");
  EXPECT_EQ(doc_.PageFooter(), "Page &P");
  // The margins are compared exactly, without a tolerance, so they must pass through the file
  // unrounded.
  EXPECT_EQ(doc_.Margins(), (PageMargins{0.5, 0.6, 0.7, 0.8, 0.2, 0.3}));
  EXPECT_EQ(ErrorOf([&] { doc_.SetSheetZoom(9); }),
            "The index \"9\" of the property \"SheetZoom\" is not in the range 10-400");
  // Searching backwards from position 0 can match just at the start, so this checks the beginning
  // of the message and leaves the rest open.
  EXPECT_EQ(ErrorOf([&] { doc_.SetMargins({-1, 0, 0, 0, 0, 0}); }).rfind("The index \"-1", 0), 0u);
  EXPECT_EQ(doc_.SheetZoom(), 250);
}

TEST_F(ApiTest, DefaultSizes) {
  doc_.SetDefaultColWidth(12 * 293);
  doc_.SetDefaultRowHeight(400);
  Reload();
  EXPECT_EQ(doc_.DefaultColWidth(), 12 * 293);
  EXPECT_EQ(doc_.DefaultRowHeight(), 400);
  EXPECT_EQ(ErrorOf([&] { doc_.SetDefaultRowHeight(9000); }),
            "The index \"9000\" of the property \"DefaultRowHeight\" is not in the range 0-8190");
}

// Refused operations -----------------------------------------------------------

TEST_F(ApiTest, UnsupportedOperationsSaySo) {
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { doc_.GetPicturesCount(); }, "Pictures are not supported"},
      {[&] { doc_.AddImage(1, 1, {1, 2, 3}); }, "Pictures are not supported"},
      {[&] { doc_.DeleteImage(0); }, "Pictures are not supported"},
      {[&] { doc_.CopyToClipboard(); }, "The clipboard is not supported"},
      {[&] { doc_.PasteFromClipboard(1, 1); }, "The clipboard is not supported"},
      {[&] { doc_.RefreshChartRanges(); }, "Refreshing chart ranges is not supported"},
      {[&] { doc_.RefreshPivotTables(); }, ""},
  };
  // ErrorOf gives an empty text when nothing is thrown. RefreshPivotTables is therefore accepted
  // on a loaded workbook, unlike the other operations in the table.
  for (const auto& [action, message] : cases) EXPECT_EQ(ErrorOf(action), message);
}

TEST_F(ApiTest, SettingsWithoutTheirRecordAreRefused) {
  // A sheet without HEADER cannot take a header text, and says so instead
  // of dropping it. (The record goes, then a save and load forget it.)
  biff::BaseRecordList& misc = Sheet().misc_records1();
  // Going from the end keeps the indexes still to be visited valid after a deletion.
  for (int i = misc.Count() - 1; i >= 0; --i) {
    if (misc[i]->Id() == biff::kIdHeader) misc.Delete(i);
  }
  Reload();
  EXPECT_EQ(ErrorOf([&] { doc_.SetPageHeader("x"); }), "The sheet has no record to keep the setting \"PageHeader\"");
  // Reading the missing setting gives an empty text and no error; writing it is what gets refused.
  EXPECT_EQ(doc_.PageHeader(), "");
}

TEST(ApiNotLoaded, OperationsNeedAWorkbook) {
  XlsDocument doc;
  EXPECT_EQ(ErrorOf([&] { doc.DeleteSheet(1); }), "The workbook is not loaded");
  EXPECT_EQ(ErrorOf([&] { doc.MergeCells(1, 1, 2, 2); }), "The workbook is not loaded");
  // This operation succeeds on a loaded workbook, yet it still has to check that there is one.
  EXPECT_EQ(ErrorOf([&] { doc.RefreshPivotTables(); }), "The workbook is not loaded");
}

}  // namespace
}  // namespace xls::facade
