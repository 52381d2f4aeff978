#pragma once
// The cell table of one worksheet: the ROW records, the cell lists and the
// writer of the sheet's cell block (DIMENSIONS, then ROW records and cells in
// blocks of 32 rows). Sizes come from the same walk as the writing.

#include <cstdint>
#include <memory>

#include "xls/biff/records.h"
#include "xls/common/byte_stream.h"
#include "xls/model/cell_list.h"
#include "xls/model/row_record_list.h"

namespace xls::biff {
class RowRecord;
class MultipleValueRecord;
}  // namespace xls::biff

namespace xls::model {

class ColInfoList;
class SST;
class StreamedCells;

class Cells {
 public:
  Cells(SST& sst, ColInfoList& col_info_list);
  ~Cells();
  Cells(const Cells&) = delete;
  Cells& operator=(const Cells&) = delete;

  RowRecordList& row_list() { return row_list_; }
  const RowRecordList& row_list() const { return row_list_; }
  CellList& cell_list() { return cell_list_; }
  const CellList& cell_list() const { return cell_list_; }

  void Clear();
  void CopyFrom(const Cells& source);

  // The sheet's cells as written by a streamed export: from now on the save
  // writes them in place of the (empty) cell table.
  void AttachStreamed(std::unique_ptr<StreamedCells> streamed);

  // Loading, in file order.
  void AddRow(std::unique_ptr<biff::RowRecord> record);
  void AddCell(std::unique_ptr<biff::CellRecord> record, int row);
  // Splits a MULRK or MULBLANK into single cells; the caller frees the record.
  void AddMultipleCells(biff::MultipleValueRecord& record);
  // Gives every row holding cells (and the last cell-list position) a ROW
  // record and widens ROW spans to cover their cells, so that the used range
  // covers every cell. Runs after loading and before every save.
  void FixRows();

  // The used range as written into DIMENSIONS.
  biff::CellRange CalcUsedRange() const;
  // DIMENSIONS, then the ROW records and cells in blocks of 32 rows.
  void SaveToStream(ByteWriter& data_stream) const;
  int64_t TotalSize() const { return FixTotalSize(false); }
  // Exact byte count SaveToStream writes.
  int64_t FixTotalSize(bool needs_recalc) const;

 private:
  // The ROW records and cells of rows first_row..last_row, block by block
  // from first_row, which starts a block.
  void SaveBlocks(ByteWriter& data_stream, const biff::CellRange& range, int first_row, int last_row) const;

  RowRecordList row_list_;
  std::unique_ptr<StreamedCells> streamed_;
  CellList cell_list_;
};

}  // namespace xls::model
