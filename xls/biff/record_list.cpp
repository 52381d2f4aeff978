/*
 * Stores owned records in order while keeping their total written size and a change counter up to
 * date. Add, Insert, Extract, SetItem and Clear each adjust the records, the total and the counter
 * together; Delete and CopyFrom go through Extract and Add to get the same effect. The row-column
 * list adds a sorted flag, so that Find sorts only when the flag is off and then searches by
 * halving.
 */
#include "xls/biff/record_list.h"

#include <algorithm>

namespace xls::biff {

namespace {

int64_t SizeOf(const BaseRecord* record) { return record == nullptr ? 0 : record->TotalSize(); }

}  // namespace

int BaseRecordList::Add(std::unique_ptr<BaseRecord> record) {
  // Measured before the move, after which the pointer would be null and count as 0.
  total_size_ += SizeOf(record.get());
  records_.push_back(std::move(record));
  ++generation_;
  return Count() - 1;
}

void BaseRecordList::Insert(int index, std::unique_ptr<BaseRecord> record) {
  // A position outside the list is pulled to the nearest end: with 3 records, 10 appends and -1
  // inserts at the front.
  const auto pos = static_cast<size_t>(std::clamp(index, 0, Count()));
  total_size_ += SizeOf(record.get());
  records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(record));
  ++generation_;
}

void BaseRecordList::Delete(int index) { Extract(index).reset(); }

std::unique_ptr<BaseRecord> BaseRecordList::Extract(int index) {
  // at() throws on a bad index before the total or the list has been touched.
  auto& slot = records_.at(static_cast<size_t>(index));
  std::unique_ptr<BaseRecord> record = std::move(slot);
  total_size_ -= SizeOf(record.get());
  records_.erase(records_.begin() + index);
  ++generation_;
  return record;
}

void BaseRecordList::SetItem(int index, std::unique_ptr<BaseRecord> record) {
  auto& slot = records_.at(static_cast<size_t>(index));
  // Only the difference is added: a NUMBER of 18 bytes replaced by a 10-byte record lowers the
  // total by 8.
  total_size_ += SizeOf(record.get()) - SizeOf(slot.get());
  slot = std::move(record);
  ++generation_;
}

int BaseRecordList::IndexOf(const BaseRecord* record) const {
  for (size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].get() == record) return static_cast<int>(i);
  }
  return -1;
}

void BaseRecordList::Clear() {
  records_.clear();
  total_size_ = 0;
  ++generation_;
}

void BaseRecordList::CopyFrom(const BaseRecordList& source) {
  for (const auto& record : source.records_) Add(BaseRecord::CopyTo(record.get()));
}

void BaseRecordList::SaveToStream(ByteWriter& data_stream) const {
  for (const auto& record : records_) {
    if (record) record->SaveToStream(data_stream);
  }
}

int BaseRowColRecordList::Add(std::unique_ptr<BaseRowColRecord> record) {
  sorted_ = false;
  return BaseRecordList::Add(std::move(record));
}

void BaseRowColRecordList::Sort() {
  std::stable_sort(records_.begin(), records_.end(), [](const auto& a, const auto& b) {
    return static_cast<const BaseRowColRecord&>(*a).Column() < static_cast<const BaseRowColRecord&>(*b).Column();
  });
  sorted_ = true;
}

bool BaseRowColRecordList::Find(int32_t column, int& index) {
  if (!sorted_) Sort();
  int low = 0;
  int high = Count();
  while (low < high) {
    const int mid = low + (high - low) / 2;
    // Finds the first record not below the column. With columns 2, 5, 5, 9, a search for 5 gives
    // position 1 and true, and one for 6 gives position 3 and false.
    if (RowCol(mid)->Column() < column) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  index = low;
  return low < Count() && RowCol(low)->Column() == column;
}

namespace {

bool InRange(const BaseRowColRecord& record, const CellRange& range) {
  return record.Row() >= range.top && record.Row() <= range.bottom && record.Column() >= range.left &&
         record.Column() <= range.right;
}

}  // namespace

void BaseRowColRecordList::SaveRangeToStream(ByteWriter& data_stream, const CellRange& range) const {
  for (const auto& record : records_) {
    auto& row_col = static_cast<BaseRowColRecord&>(*record);
    if (InRange(row_col, range)) row_col.SaveToStream(data_stream);
  }
}

int64_t BaseRowColRecordList::TotalRangeSize(const CellRange& range, bool needs_recalc) const {
  int64_t size = 0;
  for (const auto& record : records_) {
    auto& row_col = static_cast<BaseRowColRecord&>(*record);
    // Sizes are asked of each record, since the running total covers the entire list and not a
    // range.
    if (InRange(row_col, range)) size += row_col.FixTotalSize(needs_recalc);
  }
  return size;
}

}  // namespace xls::biff
