#pragma once
// The ROW records of one worksheet, by position: position r holds the ROW
// record of row r or is empty. Keeps a running total of the records' byte
// sizes, which the sheet size uses.

#include <cstdint>
#include <memory>
#include <vector>

namespace xls::biff {
class RowRecord;
}

namespace xls::model {

class RowRecordList {
 public:
  RowRecordList();
  ~RowRecordList();
  RowRecordList(const RowRecordList&) = delete;
  RowRecordList& operator=(const RowRecordList&) = delete;

  // Number of positions (the last ROW record's row + 1, or less after trims).
  int Count() const { return static_cast<int>(rows_.size()); }
  // Stores `record` at its row, appending empty positions as needed. A
  // position that already holds a ROW record keeps it and the new one is
  // discarded. Returns the position.
  int AddRecord(std::unique_ptr<biff::RowRecord> record);
  // True when `index` is a position holding a ROW record.
  bool HasRow(int index) const;
  // Adds a standard ROW record at `index` unless there is one.
  void AddRow(int index);
  // The ROW record at `index`; throws "Missing ROW Record for row %d" for an empty position.
  biff::RowRecord& Items(int index) const;
  // The ROW record at `index`, or nullptr.
  biff::RowRecord* Find(int index) const;
  // Empties position `index` (destroying its record).
  void DeleteRow(int index);
  // Removes the last position.
  void RemoveLast();
  void Clear();
  void CopyFrom(const RowRecordList& source);

  // Moves the positions at or below `first` by `count` rows (< 0: deletes
  // rows first..first-count-1 and their records).
  void ShiftRows(int first, int count);

  // Height in twips, or 0 when the row has no ROW record.
  int RowHeight(int row) const;
  // Creates the ROW record if needed, stores the height and marks it as set by hand.
  void SetRowHeight(int row, int height);
  // Only for an existing ROW record: true clears the by-hand bit, false sets it.
  void AutoRowHeight(int row, bool value);
  // True when the row has no ROW record.
  bool IsAutoRowHeight(int row) const;
  // Highest outline level (options bits 0-2) over all ROW records.
  int CalcGuts() const;

  // Running total of the records' TotalSize.
  int64_t TotalSize() const { return total_size_; }

 private:
  std::vector<std::unique_ptr<biff::RowRecord>> rows_;
  int64_t total_size_ = 0;
};

}  // namespace xls::model
