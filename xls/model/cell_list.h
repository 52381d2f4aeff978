#pragma once
// The cells of one worksheet: position r holds the cell records of row r.
// Positions are created on demand up to the highest row that got a cell, so
// no position below the end is missing. Rows are found by index, cells by a
// binary search on the column within their row.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/common/cell_value.h"
#include "xls/common/rich_string.h"
#include "xls/model/cell_record_list.h"

namespace xls::biff {
class CellRecord;
}

namespace xls::model {

class ColInfoList;
class RowRecordList;
class SST;

class CellList {
 public:
  // `sst` holds the text of LABELSST cells; `col_info_list` gives column
  // default formats; `row_list` is the sheet's ROW records. None is owned.
  CellList(SST& sst, ColInfoList& col_info_list, RowRecordList& row_list);
  ~CellList();
  CellList(const CellList&) = delete;
  CellList& operator=(const CellList&) = delete;

  int Count() const { return static_cast<int>(rows_.size()); }
  // The cell list of `row` (row < Count()).
  CellRecordList& Items(int row) const { return *rows_[static_cast<size_t>(row)]; }

  // Sets, replaces or clears the cell at (row, col). Throws "Invalid Row (%d)"
  // / "Invalid Column (%d)" before changing anything. `rtf_runs` (may be
  // nullptr) are the formatting runs of a text value; `options1904` moves
  // date-times to the 1904 date system.
  void SetValueX2(int row, int col, const CellValue& value, const RTFRunList* rtf_runs, bool options1904);
  void SetValueX2(int row, int col, const CellValue& value, bool options1904 = false) {
    SetValueX2(row, col, value, nullptr, options1904);
  }
  // The cell's value and XF; the empty value and XF -1 without a cell. The
  // runs of a rich text cell go to `rtf_runs` when given.
  CellValue GetValueX2(int row, int col, RTFRunList* rtf_runs);
  CellValue GetValueX2(int row, int col) { return GetValueX2(row, col, nullptr); }
  CellValue GetValue(int row, int col) { return GetValueX2(row, col, nullptr); }
  // The cell's XF, or -1 without a cell: GetValueX2(row, col).xf without
  // building the value.
  int GetXF(int row, int col);
  // Gives the cell at (row, col) the XF in place, or stores an empty value
  // with that XF (a BLANK when it differs from the position's default).
  void SetFormat(int row, int col, int xf);
  // The XF a new cell at (row, col) gets: the row's, else the column's, else 15.
  int DefaultXF(int row, int col) const;

  // The cell record at (row, col), or nullptr (also outside the sheet).
  biff::CellRecord* FindRecord(int row, int col);
  // Puts `record` at its own row and column, replacing the cell there.
  // Throws "Invalid Row (%d)" / "Invalid Column (%d)" before changing anything.
  void SetRecord(std::unique_ptr<biff::CellRecord> record);

  // Moves the rows at or below `first` by `count` (< 0: deletes rows
  // first..first-count-1 and their cells). The caller checks the limits.
  void ShiftRows(int first, int count);
  // The same for columns, in every row; cells pushed off the sheet go.
  void ShiftCols(int first, int count);
  // A copy of the cell at (row, col) (nullptr when none).
  std::unique_ptr<biff::CellRecord> CopyRecord(int row, int col) const;

  // Loading: appends `record` to the list of `row`, creating lists up to it.
  void AddCell(std::unique_ptr<biff::CellRecord> record, int row);
  // Empties position `row` (it must be the last one) and removes it.
  void RemoveLast();
  void Clear();
  void CopyFrom(const CellList& source);

  // Byte count of every row's cells as the writer emits them (joined runs as joined).
  int64_t FixTotalSize(bool needs_recalc) const;

  SST& sst() const { return sst_; }

 private:
  SST& sst_;
  ColInfoList& col_info_list_;
  RowRecordList& row_list_;
  std::vector<std::unique_ptr<CellRecordList>> rows_;
};

}  // namespace xls::model
