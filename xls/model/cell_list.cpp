/*
 * Stores the cells of a sheet as one record list per row, indexed by row number, and keeps the row
 * records in step when cells are set. Setting a value builds the new record first, then replaces
 * the old one, trims empty trailing rows and widens the row's column bounds. The lists in rows_
 * must never be null between calls, because lookups dereference them unchecked; rows past the end
 * simply have no cells. Large sheets are sized and freed in two halves on two threads.
 */
#include "xls/model/cell_list.h"

#include <algorithm>
#include <iterator>
#include <system_error>

#include "xls/biff/blank_record.h"
#include "xls/biff/bool_err_record.h"
#include "xls/biff/label_records.h"
#include "xls/biff/number_record.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/rk_record.h"
#include "xls/biff/row_record.h"
#include "xls/common/limits.h"
#include "xls/common/messages.h"
#include "xls/common/threading.h"
#include "xls/common/xls_error.h"
#include "xls/model/cell_record_list.h"
#include "xls/model/col_info_list.h"
#include "xls/model/row_record_list.h"
#include "xls/model/sst.h"

namespace xls::model {

namespace {

// Days between the 1900 and the 1904 date systems.
constexpr double kDays1904 = 1462.0;
// Fewer rows than this are sized or freed on one thread: a helper would cost
// more than it saves.
constexpr size_t kParallelRows = 2048;

// Rows and columns are 0-based and the limits themselves are valid. Callers run this before
// changing anything, so a bad position leaves the sheet untouched.
void CheckPosition(int row, int col) {
  if (row < 0 || row > kMaxRow) throw XlsError(messages::Format(messages::kInvalidRow, row));
  if (col < 0 || col > kMaxCol) throw XlsError(messages::Format(messages::kInvalidColumn, col));
}

// The record for `value` with its value stored, or nullptr when the position
// is to be left without a cell.
std::unique_ptr<biff::CellRecord> BuildRecord(SST& sst, int row, int col, int xf, int default_xf,
                                              const Variant& value, const RTFRunList* rtf_runs, bool options1904) {
  switch (value.kind()) {
    case Variant::Kind::kEmpty:
      break;
    case Variant::Kind::kText: {
      if (value.AsText().empty()) break;
      auto record = biff::LabelSSTRecord::CreateFromData(static_cast<uint16_t>(row), static_cast<uint16_t>(col),
                                                         static_cast<uint16_t>(xf), &sst);
      if (rtf_runs != nullptr && !rtf_runs->empty()) {
        record->SetAsRichString(RichString{value.AsText(), *rtf_runs});
      } else {
        record->SetAsString(value.AsText());
      }
      return record;
    }
    case Variant::Kind::kNumber:
    case Variant::Kind::kDateTime: {
      double number = value.AsNumber();
      // Serial 1462 is 1 January 1904 in the 1900 system and is stored as 0 in the 1904 system.
      // Plain numbers are not adjusted.
      if (value.kind() == Variant::Kind::kDateTime && options1904) number -= kDays1904;
      const Variant stored = Variant::Number(number);
      uint32_t rk = 0;
      // RK is the compact four-byte form; a number that it cannot hold goes into a full NUMBER
      // record instead.
      if (biff::EncodeRK(number, rk)) {
        auto record = biff::RKRecord::CreateFromData(row, col, xf);
        record->SetValue(stored);
        return record;
      }
      auto record = biff::NumberRecord::CreateFromData(row, col, xf);
      record->SetValue(stored);
      return record;
    }
    case Variant::Kind::kBoolean: {
      auto record = biff::BoolErrRecord::CreateFromData(row, col, xf);
      record->SetValue(value);
      return record;
    }
    case Variant::Kind::kError:
      // Kinds the cells do not store clear the position.
      return nullptr;
  }
  // Empty values (and empty texts) leave a BLANK only to carry a format of their own.
  if (xf != default_xf) return biff::BlankRecord::CreateFromData(row, col, xf);
  return nullptr;
}

}  // namespace

CellList::CellList(SST& sst, ColInfoList& col_info_list, RowRecordList& row_list)
    : sst_(sst), col_info_list_(col_info_list), row_list_(row_list) {}

CellList::~CellList() {
  // Smaller sheets, and those whose string table still counts references, are freed on this thread
  // when the members are destroyed.
  if (rows_.size() < kParallelRows || sst_.CountsRefs()) return;
  // Freeing a large sheet's records is a good part of closing a workbook.
  // With the string table no longer counting, no shared state is left to
  // touch, so the second half of the rows is freed on a helper thread.
  std::vector<std::unique_ptr<CellRecordList>> second_half(
      std::make_move_iterator(rows_.begin() + static_cast<std::ptrdiff_t>(rows_.size() / 2)),
      std::make_move_iterator(rows_.end()));
  try {
    // The moved-from second half of rows_ holds only null pointers, so clearing rows_ frees just
    // the first half and the threads share no record.
    RunAlongside([&] { second_half.clear(); }, [&] { rows_.clear(); });
  } catch (const std::system_error&) {
    // No thread to be had: all on this one, as the members are freed.
  }
}

// The format of an empty position: a formatted row wins over the column's format, and the workbook
// default applies when neither exists.
int CellList::DefaultXF(int row, int col) const {
  const biff::RowRecord* row_record = row_list_.Find(row);
  if (row_record != nullptr && row_record->IsFormatted()) return row_record->XF();
  int index = 0;
  if (col_info_list_.Find(col, index)) return col_info_list_[index].xf;
  return kDefaultXF;
}

// Sets, replaces or clears one cell. A negative value.xf means that the value brings no format, so
// an existing cell keeps its own and a new one takes the default of its position. An empty value
// whose format equals that default removes the cell; with any other format it leaves a BLANK.
void CellList::SetValueX2(int row, int col, const CellValue& value, const RTFRunList* rtf_runs, bool options1904) {
  CheckPosition(row, col);
  CellRecordList* cells = row < Count() ? rows_[static_cast<size_t>(row)].get() : nullptr;
  int index = 0;
  const bool exists = cells != nullptr && cells->Find(col, index);
  // The position's default matters only for a value without an XF of its
  // own or an empty one; most values skip the row and column lookups.
  const bool needs_default = (value.xf < 0 && !exists) || value.value.kind() == Variant::Kind::kEmpty ||
                             (value.value.kind() == Variant::Kind::kText && value.value.AsText().empty());
  // The -1 is a placeholder that is not used: BuildRecord compares against default_xf only for
  // empty values, and those have looked it up.
  const int default_xf = needs_default ? DefaultXF(row, col) : -1;
  const int xf = value.xf >= 0 ? value.xf : exists ? (*cells)[index].XF() : default_xf;

  // The new record is complete before anything changes, so a value the
  // record refuses leaves the sheet as it was.
  std::unique_ptr<biff::CellRecord> record =
      BuildRecord(sst_, row, col, xf, default_xf, value.value, rtf_runs, options1904);

  // Must come before the calls to Items(row) below, which need the row record to exist.
  row_list_.AddRow(row);
  if (exists) {
    cells->Delete(index);
    if (record == nullptr) {
      biff::RowRecord& row_record = row_list_.Items(row);
      // The bounds shrink to the remaining cells, with the maximum exclusive: cells left in
      // columns 2 and 5 give 2 and 6.
      if (cells->Count() > 0) {
        row_record.SetMinCol((*cells)[0].Column());
        row_record.SetMaxCol(static_cast<uint16_t>((*cells)[cells->Count() - 1].Column() + 1));
      } else if (row_record.IsModified()) {
        // A row with settings of its own must outlive its last cell, so only its bounds are
        // emptied.
        row_record.SetMinCol(0);
        row_record.SetMaxCol(0);
      } else {
        row_list_.DeleteRow(row);
      }
    }
  }

  // Trim trailing rows that hold nothing.
  for (int pos = row_list_.Count() - 1; pos >= 0; --pos) {
    // With a new record the loop stops at its row, so `cells` stays valid for the insertion below.
    // Without one the row's list may be freed here, which is why nothing after the loop touches it
    // in that case.
    if (pos <= row && record != nullptr) break;
    const biff::RowRecord* row_record = row_list_.Find(pos);
    if (row_record != nullptr && row_record->IsModified()) break;
    if (pos < Count()) {
      // Only the last list can be popped without renumbering the rows, and only when it has no
      // cells.
      if (pos != Count() - 1 || rows_[static_cast<size_t>(pos)]->Count() > 0) break;
      rows_.pop_back();
    }
    row_list_.RemoveLast();
  }

  if (record == nullptr) return;
  biff::RowRecord& row_record = row_list_.Items(row);
  if (row_record.MaxCol() < col + 1) row_record.SetMaxCol(static_cast<uint16_t>(col + 1));
  if (row_record.MinCol() > col) row_record.SetMinCol(static_cast<uint16_t>(col));
  if (cells != nullptr) {
    // The index from Find still fits: it is the place of the deleted cell, or the insertion point
    // when the column was absent.
    cells->Insert(index, std::move(record));
  } else {
    AddCell(std::move(record), row);
  }
}

// A position without a cell returns a default CellValue. The caller's run list is cleared up
// front, so runs from an earlier call do not survive for plain or missing cells.
CellValue CellList::GetValueX2(int row, int col, RTFRunList* rtf_runs) {
  CheckPosition(row, col);
  CellValue result;
  if (rtf_runs != nullptr) rtf_runs->clear();
  if (row >= Count()) return result;
  CellRecordList& cells = *rows_[static_cast<size_t>(row)];
  int index = 0;
  if (!cells.Find(col, index)) return result;
  const biff::CellRecord& cell = cells[index];
  result.xf = cell.XF();
  result.is_formula = cell.Id() == biff::kIdFormula;
  // Both text record types are asked for their rich form, because GetValue returns no formatting
  // runs.
  if (const auto* label = dynamic_cast<const biff::LabelSSTRecord*>(&cell)) {
    RichString text = label->AsRichString();
    result.value = Variant::Text(std::move(text.value));
    if (rtf_runs != nullptr) *rtf_runs = std::move(text.rtf_runs);
  } else if (const auto* rstring = dynamic_cast<const biff::RStringRecord*>(&cell)) {
    RichString text = rstring->AsRichString();
    result.value = Variant::Text(std::move(text.value));
    if (rtf_runs != nullptr) *rtf_runs = std::move(text.rtf_runs);
  } else {
    result.value = cell.GetValue();
  }
  return result;
}

// Returns -1 when there is no cell and does not fall back to the row or column format.
int CellList::GetXF(int row, int col) {
  CheckPosition(row, col);
  if (row >= Count()) return -1;
  CellRecordList& cells = *rows_[static_cast<size_t>(row)];
  int index = 0;
  return cells.Find(col, index) ? cells[index].XF() : -1;
}

// An existing cell only changes its XF and keeps its value. Elsewhere an empty value is set, which
// creates a BLANK only if the format differs from the position's default.
void CellList::SetFormat(int row, int col, int xf) {
  CheckPosition(row, col);
  if (row_list_.HasRow(row) && row < Count()) {
    CellRecordList& cells = *rows_[static_cast<size_t>(row)];
    int index = 0;
    if (cells.Find(col, index)) {
      cells[index].SetXF(static_cast<uint16_t>(xf));
      return;
    }
  }
  CellValue value;
  value.xf = xf;
  SetValueX2(row, col, value, nullptr, false);
}

// Fills the gap up to `row` with empty lists, which keeps rows_ free of null entries. The row
// record and its bounds are left to the caller.
void CellList::AddCell(std::unique_ptr<biff::CellRecord> record, int row) {
  while (Count() <= row) rows_.push_back(std::make_unique<CellRecordList>());
  rows_[static_cast<size_t>(row)]->Add(std::move(record));
}

void CellList::RemoveLast() {
  if (!rows_.empty()) rows_.pop_back();
}

void CellList::Clear() { rows_.clear(); }

// Rows are appended, so they keep the source's row numbers only if this list was empty before.
void CellList::CopyFrom(const CellList& source) {
  for (const auto& row : source.rows_) {
    auto copy = std::make_unique<CellRecordList>();
    copy->CopyFrom(*row);
    rows_.push_back(std::move(copy));
  }
}

int64_t CellList::FixTotalSize(bool needs_recalc) const {
  const biff::CellRange full{0, 0, kMaxCol, kMaxRow};
  // With no stream passed, SaveJoinedRange is used just for the size it returns.
  const auto sum_rows = [&](size_t begin, size_t end) {
    int64_t total = 0;
    for (size_t row = begin; row < end; ++row) total += rows_[row]->SaveJoinedRange(nullptr, full, needs_recalc);
    return total;
  };
  if (rows_.size() < kParallelRows) return sum_rows(0, rows_.size());
  // Each row touches only its own records, as when the halves are saved.
  const size_t split = rows_.size() / 2;
  // Each thread writes its own total, so the sums need no lock; they are added once both halves
  // are done.
  int64_t second_half = 0;
  int64_t first_half = 0;
  RunAlongside([&] { second_half = sum_rows(split, rows_.size()); }, [&] { first_half = sum_rows(0, split); });
  return first_half + second_half;
}

// Answers nullptr for a position outside the sheet instead of throwing. The list keeps ownership,
// so the pointer ends with the cell.
biff::CellRecord* CellList::FindRecord(int row, int col) {
  if (row < 0 || row >= Count() || col < 0 || col > kMaxCol) return nullptr;
  CellRecordList& cells = *rows_[static_cast<size_t>(row)];
  int index = 0;
  return cells.Find(col, index) ? &cells[index] : nullptr;
}

// Takes the position from the record itself and replaces any cell already there. The row's bounds
// are only ever widened here, and trailing rows are not trimmed.
void CellList::SetRecord(std::unique_ptr<biff::CellRecord> record) {
  const int row = record->Row();
  const int col = record->Column();
  CheckPosition(row, col);
  row_list_.AddRow(row);
  CellRecordList* cells = row < Count() ? rows_[static_cast<size_t>(row)].get() : nullptr;
  int index = 0;
  if (cells != nullptr && cells->Find(col, index)) cells->Delete(index);
  biff::RowRecord& row_record = row_list_.Items(row);
  if (row_record.MaxCol() < col + 1) row_record.SetMaxCol(static_cast<uint16_t>(col + 1));
  if (row_record.MinCol() > col) row_record.SetMinCol(static_cast<uint16_t>(col));
  if (cells != nullptr) {
    cells->Insert(index, std::move(record));
  } else {
    AddCell(std::move(record), row);
  }
}

// Moves the cell lists only; the row records are not touched here. A deletion may reach past the
// last stored row and is cut off there.
void CellList::ShiftRows(int first, int count) {
  if (first >= Count()) return;
  if (count > 0) {
    const size_t old_size = rows_.size();
    rows_.resize(old_size + static_cast<size_t>(count));
    // With 5 rows, first 2 and count 3, lists 2 to 4 move to 5 to 7. Moving backward keeps
    // overlapping lists from being overwritten, and the vacated slots, now null, get fresh lists
    // below.
    std::move_backward(rows_.begin() + first, rows_.begin() + static_cast<std::ptrdiff_t>(old_size), rows_.end());
    for (int i = first; i < first + count; ++i) rows_[static_cast<size_t>(i)] = std::make_unique<CellRecordList>();
  } else {
    const int end = std::min(Count(), first - count);
    rows_.erase(rows_.begin() + first, rows_.begin() + end);
  }
  for (int row = first; row < Count(); ++row) {
    CellRecordList& cells = *rows_[static_cast<size_t>(row)];
    // Each record carries its own row number, which must again match its list's index.
    for (int i = 0; i < cells.Count(); ++i) cells[i].SetRow(static_cast<uint16_t>(row));
  }
  while (!rows_.empty() && rows_.back()->Count() == 0) rows_.pop_back();
}

void CellList::ShiftCols(int first, int count) {
  for (auto& row : rows_) {
    CellRecordList& cells = *row;
    // The loop stops at the first column before `first`, which is only right when the cells are in
    // column order.
    cells.Sort();
    // Running from the right lets Delete remove a cell without disturbing the indexes still to be
    // visited.
    for (int i = cells.Count() - 1; i >= 0; --i) {
      const int col = cells[i].Column();
      if (col < first) break;
      // With first 3 and count -2, columns 3 and 4 are dropped and 5 becomes 3. An insertion drops
      // the cells it would push past the last column.
      if ((count < 0 && col < first - count) || col + count > kMaxCol) {
        cells.Delete(i);
        continue;
      }
      cells[i].SetColumn(static_cast<uint16_t>(col + count));
    }
  }
}

std::unique_ptr<biff::CellRecord> CellList::CopyRecord(int row, int col) const {
  if (row < 0 || row >= Count()) return nullptr;
  CellRecordList& cells = *rows_[static_cast<size_t>(row)];
  int index = 0;
  if (!cells.Find(col, index)) return nullptr;
  // CopyTo hands back a base-record pointer; the cast down holds because the source is a cell
  // record. The caller owns the copy.
  std::unique_ptr<biff::CellRecord> copy(static_cast<biff::CellRecord*>(cells[index].CopyTo().release()));
  return copy;
}

}  // namespace xls::model
