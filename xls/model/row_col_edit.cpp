/*
 * Moves everything on a worksheet that depends on row or column positions when rows or columns are
 * inserted or deleted, and copies blocks of cells. A shift first checks the limits, then tries
 * every formula without storing anything, unshares the changed sheet's formulas and rewrites all
 * references. Only then do cells, ROW records or column information, and merged ranges move. That
 * order lets a refusal come while the workbook is still unchanged. Formula bodies are edited as
 * raw bytes at fixed offsets through one helper, which also provides the dry run.
 */
#include "xls/model/row_col_edit.h"

#include <algorithm>
#include <memory>

#include "xls/biff/formula_record.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"
#include "xls/biff/row_record.h"
#include "xls/common/limits.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/model/cell_list.h"
#include "xls/model/cell_record_list.h"
#include "xls/model/cells.h"
#include "xls/model/merged_cells.h"
#include "xls/model/row_record_list.h"
#include "xls/model/unshare_formulas.h"
#include "xls/model/work_sheet.h"
#include "xls/model/workbook_formula_context.h"
#include "xls/model/workbook_globals.h"

namespace xls::model {

namespace {

// Offsets of the formula tokens in SHRFMLA and ARRAY bodies; the u16 two bytes before them is the
// token length.
constexpr size_t kSharedTokensAt = 10;
constexpr size_t kArrayTokensAt = 14;

[[noreturn]] void Refuse(bool rows, int position) {
  throw XlsError(messages::Format(rows ? messages::kInvalidRow : messages::kInvalidColumn, position));
}

// The highest row and column holding a cell or a ROW record (-1 when none).
void UsedExtent(WorkSheet& sheet, int& last_row, int& last_col) {
  CellList& cells = sheet.cells().cell_list();
  // Rows with a ROW record but no cells count as used too, so an insert cannot push them off the
  // sheet.
  last_row = std::max(cells.Count(), sheet.cells().row_list().Count()) - 1;
  last_col = -1;
  for (int row = 0; row < cells.Count(); ++row) {
    CellRecordList& list = cells.Items(row);
    // Looks at each cell instead of the last one, so the list need not be sorted here.
    for (int i = 0; i < list.Count(); ++i) last_col = std::max<int>(last_col, list[i].Column());
  }
}

void CheckShift(WorkSheet& sheet, const formula::ReferenceShift& shift) {
  const int max = shift.rows ? kMaxRow : kMaxCol;
  if (shift.first < 0 || shift.first > max) Refuse(shift.rows, shift.first);
  // A negative count deletes: first 5 and count -3 remove 5 to 7, and 5 + 3 - 1 = 7 is the last
  // position that must exist.
  if (shift.count < 0 && shift.first - shift.count - 1 > max) Refuse(shift.rows, shift.first - shift.count - 1);
  if (shift.count > 0) {
    int last_row = -1, last_col = -1;
    UsedExtent(sheet, last_row, last_col);
    const int last = shift.rows ? last_row : last_col;
    // Refuses an oversized insert even on an empty sheet, and keeps the sum in the next check
    // small.
    if (shift.count > max + 1) Refuse(shift.rows, shift.first + shift.count);
    // An insert behind the last used position pushes nothing off, so only content at or after
    // `first` is tested.
    if (last >= shift.first && last + shift.count > max) Refuse(shift.rows, last + shift.count);
  }
}

// Rewrites a record body through `edit` (which gets the bytes to change);
// a dry run only lets `edit` check them.
template <typename Edit>
void EditBody(biff::BaseRecord& record, Edit edit, bool dry_run = false) {
  // `edit` works on a copy, so if it throws, the record keeps its old bytes.
  std::vector<uint8_t> body(record.Data().data(), record.Data().data() + record.DataSize());
  edit(body);
  if (!dry_run) record.SetData(biff::RecordBody(body));
}

// The range of a SHRFMLA or ARRAY record moves with its cells.
bool ShiftRecordRange(std::vector<uint8_t>& body, const formula::ReferenceShift& shift) {
  // The range takes six bytes: first and last row as u16, then first and last column as one byte
  // each.
  if (body.size() < 6) return false;
  if (shift.rows) {
    int first = GetU16(body.data()), last = GetU16(body.data() + 2);
    // Both ends are worked out before either is stored, so the range is never left half moved. If
    // one end does not survive the shift, the bytes stay as they are.
    if (!formula::ShiftPosition(first, shift) || !formula::ShiftPosition(last, shift)) return false;
    PutU16(body.data(), static_cast<uint16_t>(first));
    PutU16(body.data() + 2, static_cast<uint16_t>(last));
  } else {
    int first = body[4], last = body[5];
    if (!formula::ShiftPosition(first, shift) || !formula::ShiftPosition(last, shift)) return false;
    body[4] = static_cast<uint8_t>(first);
    body[5] = static_cast<uint8_t>(last);
  }
  return true;
}

// A FORMULA body has its token length at offset 20 and the tokens from 22. The SHRFMLA and ARRAY
// records that follow the cell carry tokens of their own and get the same treatment; other
// followers are skipped.
void ShiftFormulaCell(biff::FormulaRecord& cell, const formula::ReferenceShift& shift, bool own_sheet,
                      const std::function<bool(int)>& targets, bool dry_run) {
  EditBody(cell, [&](std::vector<uint8_t>& body) {
    if (body.size() < 22) return;
    std::span<uint8_t> tokens(body.data() + 22, body.size() - 22);
    formula::ShiftReferences(tokens, GetU16(body.data() + 20), shift, own_sheet, targets);
  }, dry_run);
  for (int f = 0; f < cell.FollowerCount(); ++f) {
    biff::BaseRecord& follower = cell.Follower(f);
    const bool shared = follower.Id() == biff::kIdShrFmla;
    if (!shared && follower.Id() != biff::kIdArray) continue;
    const size_t at = shared ? kSharedTokensAt : kArrayTokensAt;
    EditBody(follower, [&](std::vector<uint8_t>& body) {
      if (body.size() < at) return;
      // The range names the cells the formula belongs to, so it moves only on the changed sheet.
      // References inside the tokens may point there from any sheet.
      if (own_sheet) ShiftRecordRange(body, shift);
      std::span<uint8_t> tokens(body.data() + at, body.size() - at);
      formula::ShiftReferences(tokens, GetU16(body.data() + at - 2), shift, own_sheet, targets);
    }, dry_run);
  }
}

void ShiftMerged(WorkSheet& sheet, const formula::ReferenceShift& shift) {
  const std::vector<biff::CellRange> merged = ReadMergedRanges(sheet.ranges());
  if (merged.empty()) return;
  std::vector<biff::CellRange> moved;
  for (biff::CellRange range : merged) {
    // `a` and `b` refer into the loop's own copy of the range, which lets the code below serve
    // rows and columns alike.
    int& a = shift.rows ? range.top : range.left;
    int& b = shift.rows ? range.bottom : range.right;
    int first = a, last = b;
    const bool first_kept = formula::ShiftPosition(first, shift);
    const bool last_kept = formula::ShiftPosition(last, shift);
    // On an insert, a range whose start leaves the sheet is dropped, and one whose end leaves it
    // is cut at the last row or column.
    if (shift.count > 0) {
      if (!first_kept) continue;
      last = last_kept ? last : (shift.rows ? kMaxRow : kMaxCol);
    } else {
      // `end` is the first position behind the deleted block. Deleting 5 to 7 (first 5, count -3)
      // gives 8: a range 6 to 10 becomes 5 to 7, a range 3 to 6 becomes 3 to 4, and a range 5 to 7
      // ends up as 5 to 4 and is dropped.
      const int end = shift.first - shift.count;
      if (!first_kept) first = a >= end ? first : shift.first;
      if (!last_kept) last = shift.first - 1;
      if (last < first) continue;
    }
    a = first;
    b = last;
    if (range.top == range.bottom && range.left == range.right) continue;  // one cell is no merge
    moved.push_back(range);
  }
  WriteMergedRanges(sheet.ranges(), moved);
}

// ROW records keep the first and last column of their cells.
void FixRowColumns(WorkSheet& sheet) {
  CellList& cells = sheet.cells().cell_list();
  RowRecordList& rows = sheet.cells().row_list();
  for (int row = 0; row < rows.Count(); ++row) {
    biff::RowRecord* record = rows.Find(row);
    if (record == nullptr) continue;
    if (row < cells.Count() && cells.Items(row).Count() > 0) {
      CellRecordList& list = cells.Items(row);
      // The first and last items give the lowest and highest column only once the list is sorted.
      list.Sort();
      record->SetMinCol(list[0].Column());
      // The upper bound is stored as one past the last cell: cells in columns 2 to 5 give 2 and 6.
      // A row without cells gets 0 and 0.
      record->SetMaxCol(static_cast<uint16_t>(list[list.Count() - 1].Column() + 1));
    } else {
      record->SetMinCol(0);
      record->SetMaxCol(0);
    }
  }
}

}  // namespace

void ShiftRowsOrCols(WorkbookGlobals& globals, const std::vector<WorkSheet*>& sheets, int sheet,
                     const formula::ReferenceShift& shift) {
  // An index outside `sheets` throws here; the entry itself must not be null.
  WorkSheet& target = *sheets.at(static_cast<size_t>(sheet));
  CheckShift(target, shift);
  if (shift.count == 0) return;

  // Every formula first: a damaged one refuses the change before any cell moves.
  const References& references = globals.references();
  // Tells whether an entry of the reference table covers the changed sheet. An entry for sheets 1
  // to 3 matches sheet 2; an index outside the table, another SUPBOOK or a first sheet of 0xFFFF
  // does not match.
  const std::function<bool(int)> targets = [&](int index) {
    const auto& refs = references.ExternRefs();
    if (index < 0 || index >= static_cast<int>(refs.size())) return false;
    const ExternRef& ref = refs[static_cast<size_t>(index)];
    return ref.SupBookRecord == references.LocalSupBook() && ref.FirstSheet <= sheet && sheet <= ref.LastSheet;
  };
  // A dry run over every formula, then the real one. In between, the
  // changed sheet's shared formulas become ordinary ones, whose references
  // then move like any other's.
  const auto shift_formulas = [&](bool dry_run) {
    for (size_t s = 0; s < sheets.size(); ++s) {
      if (sheets[s] == nullptr) continue;
      CellList& cells = sheets[s]->cells().cell_list();
      for (int row = 0; row < cells.Count(); ++row) {
        CellRecordList& list = cells.Items(row);
        for (int i = 0; i < list.Count(); ++i) {
          if (auto* formula_cell = dynamic_cast<biff::FormulaRecord*>(&list[i])) {
            // The flag is true just for formulas on the changed sheet, whose own cells are about
            // to move.
            ShiftFormulaCell(*formula_cell, shift, static_cast<int>(s) == sheet, targets, dry_run);
          }
        }
      }
    }
    const biff::BaseRecordList& names = globals.Names();
    for (int i = 0; i < names.Count(); ++i) {
      NameRecordView view;
      // Name records that cannot be read as such are passed over and keep their bytes.
      if (!ReadNameRecord(*names[i], view)) continue;
      const size_t at = view.token_offset;
      const size_t size = view.token_size;
      EditBody(*names[i], [&](std::vector<uint8_t>& body) {
        // A name lies on no sheet's grid, so it is passed as not belonging to the changed sheet.
        formula::ShiftReferences(std::span<uint8_t>(body.data() + at, body.size() - at), size, shift, false,
                                 targets);
      }, dry_run);
    }
  };
  shift_formulas(true);
  UnshareFormulas(target);
  shift_formulas(false);

  CellList& cells = target.cells().cell_list();
  // Shifting rows carries the ROW records along. Shifting columns leaves them in place, but the
  // column bounds they store no longer fit the cells and are worked out again.
  if (shift.rows) {
    cells.ShiftRows(shift.first, shift.count);
    target.cells().row_list().ShiftRows(shift.first, shift.count);
  } else {
    cells.ShiftCols(shift.first, shift.count);
    target.columns().ShiftColumns(shift.first, shift.count);
    FixRowColumns(target);
  }
  ShiftMerged(target, shift);
}

// The caller must keep the target block within the sheet, since the new positions are stored as
// 16-bit values without a check.
void CopyRowsOrCols(WorkSheet& sheet, bool rows, int source, int count, int target) {
  CellList& cells = sheet.cells().cell_list();
  // All copies are made before the first one is stored, so the blocks may overlap. Copying rows 2
  // to 4 to row 3 would otherwise read rows 3 and 4 after they had been overwritten.
  std::vector<std::unique_ptr<biff::CellRecord>> copies;
  for (int row = 0; row < cells.Count(); ++row) {
    CellRecordList& list = cells.Items(row);
    for (int i = 0; i < list.Count(); ++i) {
      const int position = rows ? row : list[i].Column();
      if (position < source || position >= source + count) continue;
      auto copy = cells.CopyRecord(row, list[i].Column());
      const int offset = target - source;
      if (rows) copy->SetRow(static_cast<uint16_t>(row + offset));
      else copy->SetColumn(static_cast<uint16_t>(list[i].Column() + offset));
      if (auto* formula_cell = dynamic_cast<biff::FormulaRecord*>(copy.get())) {
        EditBody(*formula_cell, [&](std::vector<uint8_t>& body) {
          if (body.size() < 22) return;
          // Relative references move by the distance of the copy along one axis: copying row 2 to
          // row 7 moves them by 5 rows and 0 columns.
          formula::MoveRelativeReferences(std::span<uint8_t>(body.data() + 22, body.size() - 22),
                                          GetU16(body.data() + 20), rows ? offset : 0, rows ? 0 : offset);
        });
      }
      copies.push_back(std::move(copy));
    }
  }
  for (auto& copy : copies) cells.SetRecord(std::move(copy));
}

}  // namespace xls::model
