// Shared formulas and row or column changes: a running total filled down as
// one shared formula keeps pointing at the right cells when rows or columns
// are inserted, copied or deleted between a cell and what it refers to, its
// absolute parts move, and the edited sheet's cells carry their own
// expressions afterwards while other sheets keep theirs shared.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/xls/facade/document_test_support.h"
#include "xls/biff/formula_record.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"
#include "xls/common/little_endian.h"
#include "xls/facade/xls_document.h"
#include "xls/formula/formula_compiler.h"
#include "xls/model/cell_list.h"
#include "xls/model/cells.h"
#include "xls/model/sheet.h"
#include "xls/model/work_sheet.h"
#include "xls/model/workbook_formula_context.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {
namespace {

// Builds a two-sheet workbook whose shared formulas are written record by record, edits its rows
// and columns, and compares the formula texts that result. FillShared makes the records, and the
// fixture reloads them so that the tests start from parsed data. Column then reads the texts of
// the active sheet, while SharedRecords counts the SHRFMLA records still attached to cells. Facade
// calls take 1-based numbers, but the cell list, FillShared and the sheet arguments of the helpers
// are 0-based, so C8 is (8, 3) in one and (7, 2) in the other.
constexpr int kLastRow = 8;  // B1:B8 hold 1..8

model::CellList& Cells(XlsDocument& document, int sheet) {
  return document.GetWorkbook().Sheets(sheet).AsWorkSheet()->cells().cell_list();
}

// Fills rows first..last (0-based) of column `col` with `text` as one shared
// formula based at its first cell, each cell caching `cached(row)` as the
// spreadsheet writes them: FORMULA with tExp and the shared flag, the first
// one followed by its SHRFMLA record.
void FillShared(XlsDocument& document, int sheet, int first, int last, int col, const std::string& text,
                double (*cached)(int)) {
  model::WorkbookFormulaContext context(document.GetWorkbook().Globals(), sheet);
  // Relative references are compiled as offsets from the base cell, so one token string serves
  // every row. "C1+B2" based at C2 means one row up, plus one column left; read from C5 it gives
  // C4+B5.
  const formula::CompiledFormula compiled =
      formula::CompileFormula(text, context, formula::FormulaKind::kShared, {first, col});
  model::CellList& cells = Cells(document, sheet);
  for (int row = first; row <= last; ++row) {
    std::vector<uint8_t> exp(5);
    // The cell's own expression is just a tExp token: 0x01, then the row and column of the first
    // cell, which lead to the shared formula.
    exp[0] = 0x01;
    PutU16(exp.data() + 1, static_cast<uint16_t>(first));
    PutU16(exp.data() + 3, static_cast<uint16_t>(col));
    auto cell = biff::FormulaRecord::CreateNew(static_cast<uint16_t>(row), static_cast<uint16_t>(col), 15, exp, {});
    std::vector<uint8_t> body(cell->Data().data(), cell->Data().data() + cell->DataSize());
    // In a FORMULA body the cached result is the 8-byte double at offset 6, and the option flags
    // are at offset 14.
    PutDouble(body.data() + 6, cached(row));
    PutU16(body.data() + 14, 0x0008);
    cell->SetData(biff::RecordBody(body));
    if (row == first) {
      // The 10-byte header holds the first and last row, the column twice as single bytes, the
      // number of cells in byte 7 and the token length at offset 8. For C2:C8 that is rows 1 and
      // 7, column 2 and 7 cells. The length counts the tokens alone, not the extra data after
      // them.
      std::vector<uint8_t> shared(10);
      PutU16(shared.data(), static_cast<uint16_t>(first));
      PutU16(shared.data() + 2, static_cast<uint16_t>(last));
      shared[4] = shared[5] = static_cast<uint8_t>(col);
      shared[7] = static_cast<uint8_t>(last - first + 1);
      PutU16(shared.data() + 8, static_cast<uint16_t>(compiled.rpn.size()));
      shared.insert(shared.end(), compiled.rpn.begin(), compiled.rpn.end());
      shared.insert(shared.end(), compiled.extra.begin(), compiled.extra.end());
      cell->AttachSharedFormula(std::make_unique<biff::BaseRecord>(biff::kIdShrFmla, biff::RecordBody(shared)));
    }
    // Hands the cell over to the list, so the SHRFMLA has to be attached before this.
    cells.SetRecord(std::move(cell));
  }
}

// The sum 1 + 2 + ... up to the 1-based row: row 7 gives 8 * 9 / 2 = 36, the value expected in C8.
double RunningTotal(int row) { return (row + 1) * (row + 2) / 2.0; }
double TimesFirst(int row) { return row + 1; }

// SHRFMLA records left on a sheet.
int SharedRecords(XlsDocument& document, int sheet) {
  model::CellList& cells = Cells(document, sheet);
  int count = 0;
  for (int row = 0; row < cells.Count(); ++row) {
    for (int col = 0; col < 8; ++col) {
      // The cast gives null for an empty cell as well as for one that holds no formula, and both
      // are skipped.
      auto* cell = dynamic_cast<biff::FormulaRecord*>(cells.FindRecord(row, col));
      if (cell == nullptr) continue;
      for (int f = 0; f < cell->FollowerCount(); ++f) count += cell->Follower(f).Id() == biff::kIdShrFmla;
    }
  }
  return count;
}

class SharedFormulaRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document_.Connect();
    document_.NewFile(2);
    for (int row = 1; row <= kLastRow; ++row) document_.SetCellValue(row, 2, Variant::Number(row));
    // C1 has no row above it to add, so it gets an ordinary formula and the shared block starts at
    // C2.
    document_.SetCellFormula(1, 3, "B1");
    FillShared(document_, 0, 1, kLastRow - 1, 2, "C1+B2", RunningTotal);  // C2:C8, the running total
    FillShared(document_, 0, 1, kLastRow - 1, 3, "$B$1*B2", TimesFirst);  // D2:D8
    document_.SetActiveSheet(2);
    document_.SetCellValue(1, 1, Variant::Number(5));
    // This formula refers to Sheet1 from another sheet, so edits on Sheet1 must adjust it although
    // Sheet2's own cells stay put.
    FillShared(document_, 1, 1, 3, 0, "A1+Sheet1!$B$5", RunningTotal);  // Sheet2!A2:A4
    document_.SetActiveSheet(1);
    Reload(document_);  // the hand-made records read back as a file's
  }

  // Two rows more than the data by default, so a row pushed down by an insertion and the blank one
  // after it are both compared. A cell without a formula reads as an empty text.
  std::vector<std::string> Column(int col, int rows = kLastRow + 2) {
    std::vector<std::string> texts;
    for (int row = 1; row <= rows; ++row) texts.push_back(document_.GetCellFormula(row, col));
    return texts;
  }

  XlsDocument document_;
};

TEST_F(SharedFormulaRowsTest, TheFixtureReadsAsSharedFormulas) {
  EXPECT_EQ(Column(3), (std::vector<std::string>{"=B1", "=C1+B2", "=C2+B3", "=C3+B4", "=C4+B5", "=C5+B6", "=C6+B7",
                                                 "=C7+B8", "", ""}));
  EXPECT_EQ(document_.GetCellFormula(5, 4), "=$B$1*B5");
  // 36 is the cached number stored by FillShared, so this shows that it came through the reload.
  EXPECT_EQ(document_.GetCellValueX(8, 3).value.AsNumber(), 36);
  EXPECT_EQ(SharedRecords(document_, 0), 2);
}

struct RowCase {
  const char* name;
  bool insert;
  int row;  // 1-based
  std::vector<std::string> running_total;  // C1:C10 afterwards
  std::vector<std::string> times_first;    // D1:D10
};

TEST_F(SharedFormulaRowsTest, RowsInsertedOrDeletedKeepEveryCellPointingRight) {
  // Inserting at row 5 shows why sharing cannot last: C5 held =C4+B5 and moves to row 6, where B5
  // becomes B6 but C4 stays, so its upper reference is now two rows away while its neighbours' is
  // still one. Deleting row 5 turns the next cell's C5 into #REF!, and deleting row 1 does so to
  // $B$1 in the whole D column.
  const std::vector<RowCase> cases = {
      {"insert between a cell and the row above it", true, 5,
       {"=B1", "=C1+B2", "=C2+B3", "=C3+B4", "", "=C4+B6", "=C6+B7", "=C7+B8", "=C8+B9", ""},
       {"", "=$B$1*B2", "=$B$1*B3", "=$B$1*B4", "", "=$B$1*B6", "=$B$1*B7", "=$B$1*B8", "=$B$1*B9", ""}},
      {"insert above everything", true, 1,
       {"", "=B2", "=C2+B3", "=C3+B4", "=C4+B5", "=C5+B6", "=C6+B7", "=C7+B8", "=C8+B9", ""},
       {"", "", "=$B$2*B3", "=$B$2*B4", "=$B$2*B5", "=$B$2*B6", "=$B$2*B7", "=$B$2*B8", "=$B$2*B9", ""}},
      {"delete inside the range", false, 5,
       {"=B1", "=C1+B2", "=C2+B3", "=C3+B4", "=#REF!+B5", "=C5+B6", "=C6+B7", "", "", ""},
       {"", "=$B$1*B2", "=$B$1*B3", "=$B$1*B4", "=$B$1*B5", "=$B$1*B6", "=$B$1*B7", "", "", ""}},
      {"delete the row of the first cell", false, 2,
       {"=B1", "=#REF!+B2", "=C2+B3", "=C3+B4", "=C4+B5", "=C5+B6", "=C6+B7", "", "", ""},
       {"", "=$B$1*B2", "=$B$1*B3", "=$B$1*B4", "=$B$1*B5", "=$B$1*B6", "=$B$1*B7", "", "", ""}},
      {"delete the first row", false, 1,
       {"=#REF!+B1", "=C1+B2", "=C2+B3", "=C3+B4", "=C4+B5", "=C5+B6", "=C6+B7", "", "", ""},
       {"=#REF!*B1", "=#REF!*B2", "=#REF!*B3", "=#REF!*B4", "=#REF!*B5", "=#REF!*B6", "=#REF!*B7", "", "", ""}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The edits change the shared fixture document, so each case ends by loading these bytes and
    // the next starts from the same workbook.
    const std::string before = SaveToBytes(document_);
    // Zeros for the source rows insert blank rows instead of copies.
    if (c.insert) document_.InsertAndCopyRows(0, 0, c.row, 1);
    else document_.DeleteRows(c.row, 1);
    EXPECT_EQ(Column(3), c.running_total);
    EXPECT_EQ(Column(4), c.times_first);
    EXPECT_EQ(SharedRecords(document_, 0), 0);
    Reload(document_);  // each cell's own expression is what the file holds
    EXPECT_EQ(Column(3), c.running_total);
    EXPECT_EQ(Column(4), c.times_first);
    LoadBytes(document_, before);
  }
}

TEST_F(SharedFormulaRowsTest, InsertThenDeleteGivesTheSameTextsAndKeepsCachedValues) {
  const std::vector<std::string> running_total = Column(3);
  const std::vector<std::string> times_first = Column(4);
  // Row 4 moves to row 7: its =C3+B4 keeps C3, above the insertion, and B4 becomes B7.
  document_.InsertAndCopyRows(0, 0, 4, 3);
  EXPECT_EQ(document_.GetCellFormula(7, 3), "=C3+B7");
  // The cached results and XF stay; the cell is no longer marked shared.
  EXPECT_EQ(document_.GetCellValueX(11, 3).value.AsNumber(), 36);
  EXPECT_EQ(document_.GetCellValueX(11, 4).value.AsNumber(), 8);
  // (10, 2) is C11 counted from 0, the cell that was C8 before the insertion.
  auto* cell = dynamic_cast<biff::FormulaRecord*>(Cells(document_, 0).FindRecord(10, 2));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Options() & 0x0008, 0);
  EXPECT_EQ(cell->XF(), 15);
  // Removes just the three blank rows. No formula refers to them, so no #REF! appears and the
  // texts return to what they were.
  document_.DeleteRows(4, 3);
  EXPECT_EQ(Column(3), running_total);
  EXPECT_EQ(Column(4), times_first);
}

TEST_F(SharedFormulaRowsTest, CopiedRowsCarryTheirOwnMovedFormulas) {
  document_.InsertAndCopyRows(3, 4, 6, 1);  // copies of rows 3-4 become rows 6-7
  // The copies shift their relative references by the three rows they moved: =C2+B3 from row 3
  // becomes =C5+B6 in row 6. The old row 6 is now row 8 and reads =C5+B8, still pointing at C5
  // above the insertion.
  EXPECT_EQ(Column(3, 11), (std::vector<std::string>{"=B1", "=C1+B2", "=C2+B3", "=C3+B4", "=C4+B5", "=C5+B6",
                                                     "=C6+B7", "=C5+B8", "=C8+B9", "=C9+B10", ""}));
}

TEST_F(SharedFormulaRowsTest, ColumnsInsertedOrDeletedMoveTheSharedReferences) {
  document_.InsertAndCopyCols(0, 0, 3, 1);  // between B and the running total
  EXPECT_EQ(document_.GetCellFormula(5, 4), "=D4+B5");
  EXPECT_EQ(document_.GetCellFormula(5, 5), "=$B$1*B5");
  document_.InsertAndCopyCols(0, 0, 1, 1);  // before everything
  EXPECT_EQ(document_.GetCellFormula(5, 5), "=E4+C5");
  EXPECT_EQ(document_.GetCellFormula(5, 6), "=$C$1*C5");
  // After the two insertions the values are in column C. The running total loses one operand; the
  // product loses both, since its absolute and its relative part pointed there.
  document_.DeleteCols(3, 1);  // the values
  EXPECT_EQ(document_.GetCellFormula(5, 4), "=D4+#REF!");
  EXPECT_EQ(document_.GetCellFormula(5, 5), "=#REF!*#REF!");
  EXPECT_EQ(SharedRecords(document_, 0), 0);
}

TEST_F(SharedFormulaRowsTest, OtherSheetsKeepTheirSharedFormulasAndFollowThe3dReferences) {
  document_.InsertAndCopyRows(0, 0, 3, 2);
  document_.SetActiveSheet(2);
  EXPECT_EQ(SharedRecords(document_, 1), 1);
  // $B$5 moves to $B$7 for every cell alike, so it can be changed inside the one shared
  // expression. The A1 part refers to Sheet2 itself and stays.
  EXPECT_EQ(Column(1, 4), (std::vector<std::string>{"", "=A1+Sheet1!$B$7", "=A2+Sheet1!$B$7", "=A3+Sheet1!$B$7"}));
}

TEST_F(SharedFormulaRowsTest, ADamagedSharedFormulaRefusesTheChangeAndChangesNothing) {
  // (1, 3) is D2, the first cell of the second shared block and so the one that carries its
  // SHRFMLA.
  auto* owner = dynamic_cast<biff::FormulaRecord*>(Cells(document_, 0).FindRecord(1, 3));
  ASSERT_NE(owner, nullptr);
  biff::BaseRecord& shared = owner->Follower(0);
  std::vector<uint8_t> body(shared.Data().data(), shared.Data().data() + shared.DataSize());
  PutU16(body.data() + 8, static_cast<uint16_t>(body.size()));  // tokens past the record's end
  shared.SetData(biff::RecordBody(body));
  // Taken after the damage, so the comparison below shows just what the refused edits did.
  const std::string before = SaveToBytes(document_);
  EXPECT_EQ(ErrorOf([&] { document_.InsertAndCopyRows(0, 0, 5, 1); }), "Error reading Excel records. File invalid");
  EXPECT_EQ(ErrorOf([&] { document_.DeleteCols(2, 1); }), "Error reading Excel records. File invalid");
  EXPECT_EQ(SaveToBytes(document_), before);
  // The shared formula in column C is intact, yet it must not be expanded either: the formulas
  // have to be checked before the first cell is changed.
  EXPECT_EQ(SharedRecords(document_, 0), 2);
}

}  // namespace
}  // namespace xls::facade
