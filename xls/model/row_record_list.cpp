/*
 * Stores ROW records in a vector indexed by row number, with null for rows that have none. Two
 * things must stay true through each change: a record's own row number equals its position, and
 * the running size equals the sum over the records present. Adding, deleting and shifting
 * therefore update the vector, the records and the total together. Height queries treat a missing
 * record as a default, while setting a height creates one.
 */
#include "xls/model/row_record_list.h"

#include <algorithm>

#include "xls/biff/row_record.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::model {

// Defined here because the header only declares RowRecord, and destroying the unique_ptr elements
// needs the full type.
RowRecordList::RowRecordList() = default;
RowRecordList::~RowRecordList() = default;

int RowRecordList::AddRecord(std::unique_ptr<biff::RowRecord> record) {
  const int index = record->Row();
  // A record for row 9 in an empty list makes ten positions, the first nine null.
  if (index >= Count()) rows_.resize(static_cast<size_t>(index) + 1);
  auto& slot = rows_[static_cast<size_t>(index)];
  if (slot == nullptr) {
    total_size_ += record->TotalSize();
    slot = std::move(record);
  }
  // A second ROW record for a row that has one is discarded; the first stays.
  return index;
}

bool RowRecordList::HasRow(int index) const {
  return index >= 0 && index < Count() && rows_[static_cast<size_t>(index)] != nullptr;
}

void RowRecordList::AddRow(int index) {
  if (!HasRow(index)) AddRecord(biff::RowRecord::CreateStandard(index));
}

biff::RowRecord& RowRecordList::Items(int index) const {
  if (!HasRow(index)) throw XlsError(messages::Format(messages::kMissingRowRecord, index));
  return *rows_[static_cast<size_t>(index)];
}

biff::RowRecord* RowRecordList::Find(int index) const {
  return HasRow(index) ? rows_[static_cast<size_t>(index)].get() : nullptr;
}

// The position stays, so Count does not change and later rows keep their indexes.
void RowRecordList::DeleteRow(int index) {
  if (!HasRow(index)) return;
  auto& slot = rows_[static_cast<size_t>(index)];
  total_size_ -= slot->TotalSize();
  slot.reset();
}

void RowRecordList::RemoveLast() {
  if (rows_.empty()) return;
  // Goes through DeleteRow so that the record's size leaves the total before the position
  // disappears.
  DeleteRow(Count() - 1);
  rows_.pop_back();
}

void RowRecordList::Clear() {
  rows_.clear();
  total_size_ = 0;
}

// Adds to what is already here instead of replacing it: a row that has a record keeps its own.
// Call Clear first for an exact copy.
void RowRecordList::CopyFrom(const RowRecordList& source) {
  for (const auto& row : source.rows_) {
    if (row == nullptr) continue;
    std::unique_ptr<biff::RowRecord> copy(static_cast<biff::RowRecord*>(row->CopyTo().release()));
    AddRecord(std::move(copy));
  }
}

int RowRecordList::RowHeight(int row) const {
  const biff::RowRecord* record = Find(row);
  return record == nullptr ? 0 : record->Height();
}

void RowRecordList::SetRowHeight(int row, int height) {
  // Makes sure the row has a record, so Items does not throw.
  AddRow(row);
  biff::RowRecord& record = Items(row);
  record.SetHeight(static_cast<uint16_t>(height));
  record.ManualHeight();
}

void RowRecordList::AutoRowHeight(int row, bool value) {
  biff::RowRecord* record = Find(row);
  if (record == nullptr) return;
  if (value) {
    record->AutoHeight();
  } else {
    record->ManualHeight();
  }
}

bool RowRecordList::IsAutoRowHeight(int row) const {
  const biff::RowRecord* record = Find(row);
  return record == nullptr || record->IsAutoHeight();
}

int RowRecordList::CalcGuts() const {
  int level = 0;
  for (const auto& row : rows_) {
    if (row != nullptr) level = std::max(level, row->GetRowOutlineLevel());
  }
  return level;
}

void RowRecordList::ShiftRows(int first, int count) {
  if (first >= Count()) return;
  if (count > 0) {
    const size_t old_size = rows_.size();
    rows_.resize(old_size + static_cast<size_t>(count));
    // Source and destination can overlap, so the move runs from the back. With five positions,
    // first 2 and count 1, positions 2 to 4 go to 3 to 5, and position 2 is left null.
    std::move_backward(rows_.begin() + first, rows_.begin() + static_cast<std::ptrdiff_t>(old_size), rows_.end());
  } else {
    // Cut at the list's end, since a deletion may reach past the last stored row: with six
    // positions, first 4 and count -5, only 4 and 5 go.
    const int end = std::min(Count(), first - count);
    // Sizes are subtracted before the erase below destroys the records.
    for (int i = first; i < end; ++i) {
      if (rows_[static_cast<size_t>(i)] != nullptr) total_size_ -= rows_[static_cast<size_t>(i)]->TotalSize();
    }
    rows_.erase(rows_.begin() + first, rows_.begin() + end);
  }
  // Positions from `first` on have changed, so the records there take their new row numbers.
  for (int i = first; i < Count(); ++i) {
    if (rows_[static_cast<size_t>(i)] != nullptr) rows_[static_cast<size_t>(i)]->SetRow(static_cast<uint16_t>(i));
  }
}

}  // namespace xls::model
