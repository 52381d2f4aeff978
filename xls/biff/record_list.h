#pragma once
// The generic record lists. A list owns its records and keeps a running total
// of their TotalSize, so a section knows its written size without a walk.
// Positions may be empty (nullptr): they count 0 bytes and write nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/records.h"
#include "xls/common/byte_stream.h"

namespace xls::biff {

class BaseRecordList {
 public:
  BaseRecordList() = default;
  BaseRecordList(const BaseRecordList&) = delete;
  BaseRecordList& operator=(const BaseRecordList&) = delete;
  virtual ~BaseRecordList() = default;

  int Count() const { return static_cast<int>(records_.size()); }
  // The record at `index` (nullptr for an empty position); index must be below Count.
  BaseRecord* operator[](int index) const { return records_.at(static_cast<size_t>(index)).get(); }
  BaseRecord* Items(int index) const { return (*this)[index]; }

  // Appends; returns the position.
  int Add(std::unique_ptr<BaseRecord> record);
  void Insert(int index, std::unique_ptr<BaseRecord> record);
  // Frees the record at `index` and removes the position.
  void Delete(int index);
  // Removes the position and hands its record to the caller.
  std::unique_ptr<BaseRecord> Extract(int index);
  // Replaces the record at `index` (freeing the old one); returns nothing.
  void SetItem(int index, std::unique_ptr<BaseRecord> record);
  // Position of `record` in the list, or -1.
  int IndexOf(const BaseRecord* record) const;
  void Clear();

  // Appends deep copies of the records of `source`.
  void CopyFrom(const BaseRecordList& source);
  // Writes every record in list order.
  void SaveToStream(ByteWriter& data_stream) const;
  // The running total: exactly the bytes SaveToStream writes, as long as
  // members that change size in place report it through AdaptSize.
  int64_t TotalSize() const { return total_size_; }
  // Corrects the running total when a member changed its size in place.
  void AdaptSize(int64_t delta) { total_size_ += delta; }
  // Changes with every add, insert, removal or replacement, so that owners can
  // tell whether what they derived from the list still holds.
  uint64_t Generation() const { return generation_; }

 protected:
  std::vector<std::unique_ptr<BaseRecord>> records_;

 private:
  int64_t total_size_ = 0;
  uint64_t generation_ = 0;
};

// Row-column records of one row, searchable by column.
class BaseRowColRecordList : public BaseRecordList {
 public:
  BaseRowColRecord* RowCol(int index) const { return static_cast<BaseRowColRecord*>((*this)[index]); }

  // Appends (records must be BaseRowColRecord); clears Sorted.
  int Add(std::unique_ptr<BaseRowColRecord> record);
  bool Sorted() const { return sorted_; }
  // Orders by column, ascending (stable), and sets Sorted.
  void Sort();
  // Sorts when needed, then binary-searches `column`: true and its position,
  // or false and the lowest position where it would be inserted.
  bool Find(int32_t column, int& index);

  // Writes or counts only the records whose row and column lie in `range`.
  void SaveRangeToStream(ByteWriter& data_stream, const CellRange& range) const;
  int64_t TotalRangeSize(const CellRange& range, bool needs_recalc) const;

 private:
  bool sorted_ = true;
};

}  // namespace xls::biff
