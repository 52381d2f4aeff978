#pragma once
// Column information of one worksheet, one entry per column. Loaded COLINFO
// records are split into single columns; on save, runs of neighbouring
// columns with equal width, XF and options are written as one COLINFO each.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/common/byte_stream.h"

namespace xls::biff {
class ColInfoRecord;
}

namespace xls::model {

struct ColInfo {
  uint16_t column = 0;
  uint16_t width = 0;    // 1/256 of a character
  uint16_t xf = 0;
  uint16_t options = 0;  // bit 0 hidden, bits 8-10 outline level, other bits kept
};

class ColInfoList {
 public:
  int Count() const { return static_cast<int>(entries_.size()); }
  ColInfo& operator[](int index) { return entries_[static_cast<size_t>(index)]; }
  const ColInfo& operator[](int index) const { return entries_[static_cast<size_t>(index)]; }

  // Appends one entry per column of the record; clears Sorted.
  void AddRecord(const biff::ColInfoRecord& record);
  // Sorts when needed, then binary-searches: true and the index, or false
  // and the insertion index.
  bool Find(int column, int& index) const;
  // Inserts at an index found by Find.
  void Insert(int index, const ColInfo& entry);
  void Clear() { entries_.clear(); sorted_ = true; }
  void CopyFrom(const ColInfoList& source);
  // Highest outline level (options bits 8-10) over all entries.
  int CalcGuts() const;

  // Moves the entries at or right of `first` by `count` columns (< 0:
  // deletes the columns first..first-count-1); entries pushed off the sheet go.
  void ShiftColumns(int first, int count);

  // Writes the COLINFO runs; TotalSize is 16 bytes per run written.
  void SaveToStream(ByteWriter& data_stream) const;
  int64_t TotalSize() const;

 private:
  void SortIfNeeded() const;
  // Calls `emit(first, last, entry)` for every run that is written.
  template <typename Emit>
  void WalkRuns(Emit emit) const;

  mutable std::vector<ColInfo> entries_;
  mutable bool sorted_ = true;
};

}  // namespace xls::model
