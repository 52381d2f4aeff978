// The facade's formulas and its row and column operations: formula texts in
// and out, a saved and reloaded formula, and rows and columns that move
// cells, formulas, merged ranges and widths, refuse positions off the sheet
// and give back the original content when inserted and deleted again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/xls/corpus_guard.h"
#include "xls/common/xls_error.h"
#include "xls/biff/records.h"
#include "xls/facade/xls_document.h"
#include "xls/formula/formula_decompiler.h"
#include "xls/model/cell_list.h"
#include "xls/model/cells.h"
#include "xls/model/sheet.h"
#include "xls/model/work_sheet.h"
#include "xls/model/workbook_formula_context.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {
namespace {

// The tests drive an XlsDocument through its 1-based calls and read the effect back as formula
// text, cell values or the bytes of a whole save. Most start from the small two-sheet workbook the
// fixture builds, and two open corpus files instead. Row and column calls work on the active
// sheet, so a test switches sheets to see what a change did to a reference from the other one.
// Where a refused call must leave no trace, two saves are compared byte by byte; where an insert
// and a delete must cancel out, the cell texts are compared.
std::string Saved(XlsDocument& document) {
  std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
  document.SaveToStream(out);
  return out.str();
}

// Every value and formula text of the first 12 x 8 cells of the active sheet.
std::vector<std::string> Content(XlsDocument& document) {
  std::vector<std::string> content;
  for (int row = 1; row <= 12; ++row) {
    for (int col = 1; col <= 8; ++col) {
      const CellValue cell = document.GetCellValueX(row, col);
      std::string text = document.GetCellFormula(row, col);
      // A formula's text takes precedence over its value, so a comparison notices a moved
      // reference and does not depend on a calculated result.
      if (text.empty() && !cell.value.IsEmpty()) {
        text = cell.value.kind() == Variant::Kind::kText ? cell.value.AsText() : std::to_string(cell.value.AsNumber());
      }
      // Blank cells add an empty string, so the list has 96 entries (12 x 8) and a cell's index is
      // tied to its position: content that moves by one row shows up as a difference.
      content.push_back(text);
    }
  }
  return content;
}

class FormulasAndRowsTest : public ::testing::Test {
 protected:
  // Sheet 1 gets 10, 20, 30, 40 in B1:B4, "keep" in A1, formulas in B5, B6 and C6, and the merged
  // range A7:C8. Sheet 2 holds one formula that points back at Sheet1!B4. The expected texts in
  // the tests are worked out from these positions, so a change here shifts them.
  void SetUp() override {
    document_.Connect();
    document_.NewFile(2);
    for (int row = 1; row <= 4; ++row) document_.SetCellValue(row, 2, Variant::Number(row * 10));
    document_.SetCellValue(1, 1, Variant::Text("keep"));
    document_.SetCellFormula(5, 2, "=SUM(B1:B4)");
    // Given without the leading "=", which is optional on input; GetCellFormula returns the text
    // with it. One reference is relative and one absolute, so a copy can be told from a move.
    document_.SetCellFormula(6, 2, "B2*$B$3");
    document_.SetCellFormula(6, 3, "C1+D1");
    document_.MergeCells(7, 1, 8, 3);
    document_.SetActiveSheet(2);
    document_.SetCellFormula(1, 1, "Sheet1!B4+1");
    // The tests rely on sheet 1 being active when they start.
    document_.SetActiveSheet(1);
  }
  XlsDocument document_;
};

TEST_F(FormulasAndRowsTest, FormulaTextsComeBackAndSurviveASave) {
  EXPECT_EQ(document_.GetCellFormula(5, 2), "=SUM(B1:B4)");
  EXPECT_EQ(document_.GetCellFormula(6, 2), "=B2*$B$3");
  EXPECT_EQ(document_.GetCellFormula(1, 2), "");  // a number, no formula
  EXPECT_EQ(document_.GetCellFormula(20, 20), "");
  EXPECT_TRUE(document_.GetCellValueX(5, 2).is_formula);

  const std::string bytes = Saved(document_);
  XlsDocument reloaded;
  reloaded.Connect();
  std::istringstream in(bytes, std::ios::binary);
  reloaded.LoadFromStream(in);
  // The reloaded document shares nothing with the first but the bytes, so these texts come from
  // the tokens in the file.
  EXPECT_EQ(reloaded.GetCellFormula(5, 2), "=SUM(B1:B4)");
  reloaded.SetActiveSheet(2);
  EXPECT_EQ(reloaded.GetCellFormula(1, 1), "=Sheet1!B4+1");
}

TEST_F(FormulasAndRowsTest, SetCellFormulaXGivesTheFormat) {
  // Row 9 lies below the fixture's cells and its merged range, so the format can only come from
  // this call.
  document_.SetCellFormulaX(9, 1, "1+1", 17);
  EXPECT_EQ(document_.GetCellFormat(9, 1), 17);
  document_.SetCellFormula(9, 1, "2+2");  // keeps the cell's XF
  EXPECT_EQ(document_.GetCellFormat(9, 1), 17);
  EXPECT_EQ(document_.GetCellFormula(9, 1), "=2+2");
}

TEST_F(FormulasAndRowsTest, BadFormulasAndPositionsChangeNothing) {
  document_.SetActiveSheet(2);
  // The second sheet's name is fetched before the first save, so that switching sheets does not
  // fall between the two saves being compared.
  const std::string second = document_.ActiveSheetName();
  document_.SetActiveSheet(1);
  const std::string before = Saved(document_);
  EXPECT_THROW(document_.SetCellFormula(5, 2, "SUM(B1:"), XlsError);
  // A new 3-D span, then text that does not compile: the span's entry goes again.
  EXPECT_THROW(document_.SetCellFormula(5, 2, "SUM('Sheet1:" + second + "'!A1)+"), XlsError);
  EXPECT_THROW(document_.SetCellFormula(0, 1, "1"), XlsError);
  EXPECT_THROW(document_.SetCellFormula(1, 257, "1"), XlsError);
  EXPECT_THROW(document_.InsertAndCopyRows(0, 0, 65537, 1), XlsError);
  EXPECT_THROW(document_.InsertAndCopyRows(0, 0, 3, 65535), XlsError);  // pushes cells off the sheet
  // Column B would land on 2 + 255 = 257, one past the last column, 256.
  EXPECT_THROW(document_.InsertAndCopyCols(0, 0, 2, 255), XlsError);
  // The first row exists, but the second would be 65537, past the end of the sheet.
  EXPECT_THROW(document_.DeleteRows(65536, 2), XlsError);
  EXPECT_THROW(document_.DeleteCols(0, 1), XlsError);
  try {
    document_.InsertAndCopyRows(0, 0, 65537, 1);
  } catch (const XlsError& error) {
    // The message counts from 0 while the call counts from 1, so row 65537 is reported as 65536.
    EXPECT_STREQ(error.what(), "Invalid Row (65536)");
  }
  try {
    document_.DeleteCols(257, 1);
  } catch (const XlsError& error) {
    EXPECT_STREQ(error.what(), "Invalid Column (256)");
  }
  // Equal bytes cover more than the cells: an entry left behind in a reference table would show
  // here too.
  EXPECT_EQ(Saved(document_), before);
}

TEST_F(FormulasAndRowsTest, InsertedRowsMoveCellsFormulasAndMerges) {
  // The first two arguments, 0 and 0, name no source rows, so two blank rows go in before row 3.
  document_.InsertAndCopyRows(0, 0, 3, 2);
  EXPECT_EQ(document_.GetCellValue(5, 2).AsNumber(), 30);
  // The range spans the insertion point, so only its end moves: B1:B4 becomes B1:B6. In the next
  // formula B2 lies above row 3 and stays, while $B$3 moves to $B$5, since absolute references
  // follow an insert as well.
  EXPECT_EQ(document_.GetCellFormula(7, 2), "=SUM(B1:B6)");
  EXPECT_EQ(document_.GetCellFormula(8, 2), "=B2*$B$5");
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  ASSERT_EQ(document_.CellMergedListCount(), 1);
  document_.GetCellMergedList(0, r1, c1, r2, c2);
  EXPECT_EQ(std::vector<int>({r1, c1, r2, c2}), std::vector<int>({9, 1, 10, 3}));
  document_.SetActiveSheet(2);
  EXPECT_EQ(document_.GetCellFormula(1, 1), "=Sheet1!B6+1");
}

TEST_F(FormulasAndRowsTest, DeletedRowsBreakTheReferencesIntoThem) {
  // Removes two rows starting at row 2, that is rows 2 and 3.
  document_.DeleteRows(2, 2);
  // A range that loses only part of its rows shrinks, here from four rows to two. B2 and $B$3 in
  // the next formula pointed at deleted cells and have nothing left to refer to, so both become
  // #REF!.
  EXPECT_EQ(document_.GetCellFormula(3, 2), "=SUM(B1:B2)");
  EXPECT_EQ(document_.GetCellFormula(4, 2), "=#REF!*#REF!");
  document_.SetActiveSheet(2);
  EXPECT_EQ(document_.GetCellFormula(1, 1), "=Sheet1!B2+1");
}

TEST_F(FormulasAndRowsTest, ColumnsMoveCellsFormulasAndWidths) {
  document_.SetColumnWidth(3, 5000);
  document_.InsertAndCopyCols(0, 0, 2, 1);
  EXPECT_EQ(document_.GetCellValue(1, 3).AsNumber(), 10);
  // The formula moved from C6 to D6, and its references to C1 and D1 moved one column along with
  // it.
  EXPECT_EQ(document_.GetCellFormula(6, 4), "=D1+E1");
  EXPECT_EQ(document_.ColumnWidth(4), 5000);
  document_.SetActiveSheet(2);
  EXPECT_EQ(document_.GetCellFormula(1, 1), "=Sheet1!C4+1");
  document_.SetActiveSheet(1);
  // Column 3 now holds what was column B, so this deletes the numbers themselves. The formula in
  // D6 returns to C6 with its first text, but sheet 2 loses the cell it pointed at.
  document_.DeleteCols(3, 1);
  EXPECT_EQ(document_.GetCellFormula(6, 3), "=C1+D1");
  document_.SetActiveSheet(2);
  EXPECT_EQ(document_.GetCellFormula(1, 1), "=Sheet1!#REF!+1");
}

TEST_F(FormulasAndRowsTest, InsertingThenDeletingGivesTheContentBack) {
  const std::vector<std::string> before = Content(document_);
  // Rows 2 to 8 move down by three, to row 11 at most, and the delete removes exactly the blank
  // rows just added. The SUM range grows to B1:B7 and shrinks back to B1:B4.
  document_.InsertAndCopyRows(0, 0, 2, 3);
  document_.DeleteRows(2, 3);
  EXPECT_EQ(Content(document_), before);
  document_.InsertAndCopyCols(0, 0, 1, 2);
  document_.DeleteCols(1, 2);
  EXPECT_EQ(Content(document_), before);
}

TEST_F(FormulasAndRowsTest, CopiedRowsMoveTheirRelativeReferences) {
  // Copies row 6 into two new rows at 10 and 11. The copies lie 4 and 5 rows below the source, so
  // B2 becomes B6 and B7, while $B$3 stays the same. The source is above the insertion point and
  // keeps its text.
  document_.InsertAndCopyRows(6, 6, 10, 2);
  EXPECT_EQ(document_.GetCellFormula(10, 2), "=B6*$B$3");
  EXPECT_EQ(document_.GetCellFormula(11, 2), "=B7*$B$3");
  EXPECT_EQ(document_.GetCellFormula(6, 2), "=B2*$B$3");
}

TEST_F(FormulasAndRowsTest, DeleteMarkedRowsDeletesTheMarkedOnes) {
  document_.SetCellValue(3, 1, Variant::Text("x"));
  document_.SetCellValue(4, 1, Variant::Text("x"));
  // The marks are in column A of rows 3 and 4. Both rows must go although they are adjacent and
  // the second moves up when the first is deleted; the SUM then stands in row 3 over B1:B2.
  document_.DeleteMarkedRows("x");
  EXPECT_EQ(document_.GetCellValue(2, 2).AsNumber(), 20);
  EXPECT_EQ(document_.GetCellFormula(3, 2), "=SUM(B1:B2)");
  EXPECT_EQ(document_.GetCellValue(1, 1).AsText(), "keep");
}

TEST_F(FormulasAndRowsTest, DamagedFormulaTokensGiveTheEngineErrorAndChangeNothing) {
  model::WorkSheet* sheet = document_.GetWorkbook().Sheets(0).AsWorkSheet();
  ASSERT_NE(sheet, nullptr);
  // The cell list counts from 0, so this is B5, the SUM formula.
  biff::CellRecord* cell = sheet->cells().cell_list().FindRecord(4, 1);
  ASSERT_NE(cell, nullptr);
  std::vector<uint8_t> body(cell->Data().data(), cell->Data().data() + cell->DataSize());
  // In a FORMULA record the tokens start at byte 22, after the cell header, the result, the flags
  // and the token length, so this replaces the first token's id.
  body[22] = 0xFF;  // no such token
  cell->SetData(biff::RecordBody(body));
  // Saving works with the damaged tokens, so the state before the refused calls can be recorded.
  const std::string before = Saved(document_);
  for (const auto& damaged_call : std::vector<std::function<void()>>{
           [&] { document_.GetCellFormula(5, 2); }, [&] { document_.InsertAndCopyRows(0, 0, 1, 1); },
           [&] { document_.DeleteCols(1, 1); }}) {
    try {
      damaged_call();
      ADD_FAILURE() << "no error";
    } catch (const XlsError& error) {
      EXPECT_STREQ(error.what(), "Error reading Excel records. File invalid");
    }
  }
  EXPECT_EQ(Saved(document_), before);
}

// The text of the workbook's defined name `name`.
std::string NameFormula(XlsDocument& document, const std::string& name) {
  model::WorkbookGlobals& globals = document.GetWorkbook().Globals();
  for (int i = 0; i < globals.Names().Count(); ++i) {
    model::NameRecordView view;
    if (!model::ReadNameRecord(*globals.Names()[i], view) || view.name != name) continue;
    model::WorkbookFormulaContext context(globals, 0);
    // The base position is left at its default, which does not matter for the absolute references
    // the test reads.
    return formula::DecompileFormula(view.tokens, view.token_size, context, {});
  }
  return "(none)";
}

TEST(FormulasAndRowsCorpusTest, NamesMoveWithTheirRows) {
  XlsDocument document;
  document.Connect();
  document.OpenFile(std::string(WR_CORPUS_DIR) + "/lo_features.xls");
  const std::string before = NameFormula(document, "MyNumbers");
  ASSERT_EQ(before, "'Types 类型'!$B$2:$B$10");
  document.InsertAndCopyRows(0, 0, 3, 2);
  // The start, row 2, lies above the insertion point and stays; the end moves from 10 to 12.
  // Deleting row 1 then moves both ends up by one.
  EXPECT_EQ(NameFormula(document, "MyNumbers"), "'Types 类型'!$B$2:$B$12");
  document.DeleteRows(1, 1);
  EXPECT_EQ(NameFormula(document, "MyNumbers"), "'Types 类型'!$B$1:$B$11");
  document.InsertAndCopyCols(0, 0, 1, 1);
  EXPECT_EQ(NameFormula(document, "MyNumbers"), "'Types 类型'!$C$1:$C$11");
  document.SetActiveSheet(2);
  document.InsertAndCopyRows(0, 0, 1, 5);  // another sheet: the name stays
  EXPECT_EQ(NameFormula(document, "MyNumbers"), "'Types 类型'!$C$1:$C$11");
}

// No formula or row and column change may pass silently over a chart sheet.
TEST(FormulasAndRowsOnOtherSheets, AChartSheetRefusesThem) {
  const std::filesystem::path path = std::filesystem::path(WR_CORPUS_DIR) / "swe_charts.xls";
  if (!std::filesystem::exists(path)) WR_CORPUS_MISSING(WR_CORPUS_DIR);
  XlsDocument document;
  document.Connect();
  document.OpenFile(path.string());
  document.SetActiveSheet(2);  // a chart sheet
  const std::vector<std::function<void()>> changes = {
      [&] { document.SetCellFormula(1, 1, "=1+1"); },
      [&] { document.InsertAndCopyRows(0, 0, 1, 1); },
      [&] { document.InsertAndCopyCols(0, 0, 1, 1); },
      [&] { document.DeleteRows(1, 1); },
      [&] { document.DeleteCols(1, 1); },
      [&] { document.DeleteMarkedRows("x"); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    // Each change has its own try block, so one that passes wrongly is reported by its index and
    // the others still run.
    try {
      changes[i]();
      ADD_FAILURE() << "change " << i << " passed";
    } catch (const XlsError& e) {
      EXPECT_STREQ(e.what(), "The active sheet is not a worksheet") << "change " << i;
    }
  }
  // Reading is not refused: a chart sheet simply has no formula to give.
  EXPECT_EQ(document.GetCellFormula(1, 1), "");
}

}  // namespace
}  // namespace xls::facade
