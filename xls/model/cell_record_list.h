#pragma once
// The cell records of one row. Loading appends in file order (clearing the
// Sorted flag); a search sorts by column first and then binary-searches, and
// the setters insert at the position a search found, so a searched row stays
// in column order.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/common/byte_stream.h"

namespace xls::biff {
class CellRecord;
struct CellRange;
}  // namespace xls::biff

namespace xls::model {

class CellRecordList {
 public:
  CellRecordList();
  ~CellRecordList();
  CellRecordList(const CellRecordList&) = delete;
  CellRecordList& operator=(const CellRecordList&) = delete;

  int Count() const { return static_cast<int>(records_.size()); }
  bool Sorted() const { return sorted_; }
  biff::CellRecord& operator[](int index) const { return *records_[static_cast<size_t>(index)]; }

  // Appends (loading order); clears Sorted.
  void Add(std::unique_ptr<biff::CellRecord> record);
  // Inserts at a position found by Find; keeps Sorted.
  void Insert(int index, std::unique_ptr<biff::CellRecord> record);
  // Destroys the record at `index`.
  void Delete(int index);
  void Clear();
  // Orders by column (stable) and sets Sorted.
  void Sort();
  // Sorts when needed, then binary-searches for `column`: true and its index,
  // or false and the lowest index at which it would be inserted.
  bool Find(int column, int& index);
  void CopyFrom(const CellRecordList& source);

  // Writes (with a stream) or only counts (stream == nullptr) the cells
  // inside `range`, joining neighbouring RK and BLANK cells into MULRK and
  // MULBLANK. Both modes take the same decisions, so the count is exact.
  int64_t SaveJoinedRange(ByteWriter* stream, const biff::CellRange& range, bool needs_recalc) const;

 private:
  std::vector<std::unique_ptr<biff::CellRecord>> records_;
  bool sorted_ = true;
};

}  // namespace xls::model
