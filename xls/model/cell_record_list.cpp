/*
 * Holds one row's cells as owned records in a vector and turns them into bytes. Appending only
 * marks the order as unknown, and the next Find restores it, so an index from Find holds until the
 * list changes again. SaveJoinedRange is const and never sorts: it joins records that are
 * neighbours in the vector as it stands.
 */
#include "xls/model/cell_record_list.h"

#include <algorithm>

#include "xls/biff/records.h"

namespace xls::model {

CellRecordList::CellRecordList() = default;
CellRecordList::~CellRecordList() = default;

namespace {
// A row's list starts with room for this many cells rather than growing
// through 1, 2 and 4: rows of a table hold several cells.
constexpr size_t kFirstCapacity = 8;
}  // namespace

void CellRecordList::Add(std::unique_ptr<biff::CellRecord> record) {
  if (records_.capacity() == 0) records_.reserve(kFirstCapacity);
  records_.push_back(std::move(record));
  sorted_ = false;
}

void CellRecordList::Insert(int index, std::unique_ptr<biff::CellRecord> record) {
  if (records_.capacity() == 0) records_.reserve(kFirstCapacity);
  // The sorted flag stays as it is, so `index` must come from a Find for this record's column with
  // no change to the list since.
  records_.insert(records_.begin() + index, std::move(record));
}

void CellRecordList::Delete(int index) { records_.erase(records_.begin() + index); }

void CellRecordList::Clear() {
  records_.clear();
  sorted_ = true;
}

void CellRecordList::Sort() {
  // Stable, so records sharing a column keep their loading order and Find returns the first one
  // loaded.
  std::stable_sort(records_.begin(), records_.end(),
                   [](const auto& a, const auto& b) { return a->Column() < b->Column(); });
  sorted_ = true;
}

bool CellRecordList::Find(int column, int& index) {
  if (!sorted_) Sort();
  // Rows are mostly filled from left to right: a column past the last cell
  // needs no search.
  if (records_.empty() || records_.back()->Column() < column) {
    index = Count();
    return false;
  }
  int lo = 0;
  int hi = Count();
  // With columns 2, 5, 9 a search for 5 goes mid 1, then mid 0, and ends at index 1, found. A
  // search for 4 takes the same path and returns false with index 1, the place before 5.
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (records_[static_cast<size_t>(mid)]->Column() < column) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  index = lo;
  return lo < Count() && records_[static_cast<size_t>(lo)]->Column() == column;
}

// The list must be empty beforehand: copies are appended, and the flag taken over describes only
// the source's order.
void CellRecordList::CopyFrom(const CellRecordList& source) {
  for (const auto& record : source.records_) {
    records_.emplace_back(static_cast<biff::CellRecord*>(record->CopyTo().release()));
  }
  sorted_ = source.sorted_;
}

int64_t CellRecordList::SaveJoinedRange(ByteWriter* stream, const biff::CellRange& range,
                                        bool needs_recalc) const {
  if (records_.empty()) return 0;
  // The first record's row stands for the whole list.
  const int first_row = records_.front()->Row();
  if (first_row < range.top || first_row > range.bottom) return 0;

  const auto inside = [&range](const biff::CellRecord& cell) {
    return cell.Column() >= range.left && cell.Column() <= range.right;
  };
  int64_t total = 0;
  const size_t count = records_.size();
  size_t i = 0;
  while (i < count) {
    biff::CellRecord& cell = *records_[i];
    if (!inside(cell)) {
      ++i;
      continue;
    }
    const biff::CellRecord* next = i + 1 < count ? records_[i + 1].get() : nullptr;
    // `next` has not passed the `inside` test, so the right limit goes along with the call.
    if (next == nullptr || !cell.CanJoinNext(next, range.right)) {
      if (stream != nullptr) cell.SaveToStream(*stream);
      total += cell.FixTotalSize(needs_recalc);
      ++i;
      continue;
    }
    // A run of joinable cells: find its end and its size first, since the
    // joined record's header carries the size.
    size_t last = i + 1;
    while (last + 1 < count && records_[last]->CanJoinNext(records_[last + 1].get(), range.right)) ++last;
    // A run has at least two cells. Four cells add up as first, mid, mid, last; with two the mid
    // loop does not run.
    int64_t run_size = cell.TotalSizeFirst();
    for (size_t k = i + 1; k < last; ++k) run_size += records_[k]->TotalSizeMid();
    run_size += records_[last]->TotalSizeLast();
    if (stream != nullptr) {
      cell.SaveFirstMul(*stream, static_cast<int32_t>(run_size));
      for (size_t k = i + 1; k < last; ++k) records_[k]->SaveMidMul(*stream);
      records_[last]->SaveLastMul(*stream);
    }
    total += run_size;
    i = last + 1;
  }
  return total;
}

}  // namespace xls::model
