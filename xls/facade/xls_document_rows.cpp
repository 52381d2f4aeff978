// Rows and columns of the facade: insert, copy and delete.
#include <vector>

#include "xls/common/limits.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"
#include "xls/formula/reference_shift.h"
#include "xls/model/cell_list.h"
#include "xls/model/cells.h"
#include "xls/model/row_col_edit.h"
#include "xls/model/sheet.h"
#include "xls/model/work_sheet.h"

namespace xls::facade {

namespace {

// Positions count from 1, while the number put into the message counts from 0, so a rejected
// position 0 is reported as -1.
void CheckPosition(bool rows, int position) {
  const int count = rows ? kRowCount : kColCount;
  if (position < 1 || position > count) {
    throw XlsError(messages::Format(rows ? messages::kInvalidRow : messages::kInvalidColumn, position - 1LL));
  }
}

// The last line touched is first + count - 1 and may equal the limit. With first 10 and count 5
// that is 14, which a message would show zero-based as 13. The sum is made in 64 bits so that a
// large count cannot overflow.
void CheckCount(bool rows, int first, int count) {
  const int limit = rows ? kRowCount : kColCount;
  if (count < 0 || static_cast<long long>(first) + count - 1 > limit) {
    throw XlsError(messages::Format(rows ? messages::kInvalidRow : messages::kInvalidColumn,
                                    static_cast<long long>(first) + count - 2));
  }
}

}  // namespace

namespace {

// Keeps one entry per sheet, so an index into the result is a sheet index; a sheet that is no
// worksheet holds its place with a null pointer.
std::vector<model::WorkSheet*> WorkSheets(Workbook& workbook) {
  std::vector<model::WorkSheet*> sheets;
  for (int i = 0; i < workbook.SheetCount(); ++i) sheets.push_back(workbook.Sheets(i).AsWorkSheet());
  return sheets;
}

// Inserts `copies` blocks of rows or columns first..last (or `copies` empty ones when first < 1) before `dest`.
void InsertBlock(Workbook& workbook, int sheet, bool rows, int first, int last, int dest, int copies) {
  CheckPosition(rows, dest);
  const bool copy = first >= 1;
  if (copy) {
    CheckPosition(rows, first);
    CheckPosition(rows, last);
    // Position 0 fails the check on purpose: this call is how a reversed range gets its exception.
    if (last < first) CheckPosition(rows, 0);
  }
  const int block = copy ? last - first + 1 : 1;
  const long long total = static_cast<long long>(block) * copies;
  // The product is clipped before the cast because block times copies can exceed an int.
  CheckCount(rows, dest, static_cast<int>(std::min<long long>(total, 1 << 20)));
  if (total == 0) return;
  std::vector<model::WorkSheet*> sheets = WorkSheets(workbook);
  model::WorkSheet& target = *sheets[static_cast<size_t>(sheet)];
  // The gap is opened before anything is copied into it. The model counts lines from 0, hence dest
  // - 1.
  model::ShiftRowsOrCols(workbook.Globals(), sheets, sheet, {rows, dest - 1, static_cast<int>(total)});
  if (!copy) return;
  // The source block moved too when it was at or after the insertion point.
  const int source = (first >= dest ? first + static_cast<int>(total) : first) - 1;
  // Rows 3 to 5 copied twice before row 10 give block 3 and total 6; source is 2, and the copies
  // land at 9 and 12, zero-based.
  for (int i = 0; i < copies; ++i) model::CopyRowsOrCols(target, rows, source, block, dest - 1 + i * block);
}

void DeleteBlock(Workbook& workbook, int sheet, bool rows, int first, int count) {
  CheckPosition(rows, first);
  CheckCount(rows, first, count);
  if (count == 0) return;
  // A negative amount turns the shift into a removal.
  model::ShiftRowsOrCols(workbook.Globals(), WorkSheets(workbook), sheet, {rows, first - 1, -count});
}

}  // namespace

void XlsDocument::InsertAndCopyRows(int first_row, int last_row, int dest_row, int count) {
  RequireWorkSheet();
  InsertBlock(*workbook_, active_sheet_ - 1, true, first_row, last_row, dest_row, count);
  MarkModified();
}

void XlsDocument::InsertAndCopyCols(int first_col, int last_col, int dest_col, int count) {
  RequireWorkSheet();
  InsertBlock(*workbook_, active_sheet_ - 1, false, first_col, last_col, dest_col, count);
  MarkModified();
}

void XlsDocument::DeleteRows(int row, int count) {
  RequireWorkSheet();
  DeleteBlock(*workbook_, active_sheet_ - 1, true, row, count);
  MarkModified();
}

void XlsDocument::DeleteCols(int col, int count) {
  RequireWorkSheet();
  DeleteBlock(*workbook_, active_sheet_ - 1, false, col, count);
  MarkModified();
}

void XlsDocument::DeleteMarkedRows(const std::string& mark) {
  model::WorkSheet* sheet = RequireWorkSheet();
  model::CellList& cells = sheet->cells().cell_list();
  // From the bottom up, so that the rows still to look at keep their numbers.
  for (int row = cells.Count() - 1; row >= 0; --row) {
    // Column 0 holds the mark; the comparison is exact and case-sensitive, and cells of another
    // kind than text do not match.
    const CellValue cell = cells.GetValue(row, 0);
    if (cell.value.kind() == Variant::Kind::kText && cell.value.AsText() == mark) {
      // The list counts rows from 0, DeleteBlock from 1.
      DeleteBlock(*workbook_, active_sheet_ - 1, true, row + 1, 1);
      MarkModified();
    }
  }
}

}  // namespace xls::facade
