#include "xls/model/cells.h"

#include <algorithm>

#include "xls/biff/cell_record_checks.h"
#include "xls/biff/dimensions.h"
#include "xls/biff/multiple_value_record.h"
#include "xls/biff/row_record.h"
#include "xls/common/limits.h"
#include "xls/common/threading.h"
#include "xls/model/cell_record_list.h"
#include "xls/model/streamed_cells.h"

namespace xls::model {

namespace {
constexpr int kBlockRows = 32;
// Fewer rows than this are written on one thread: a helper thread would cost
// more than it saves.
constexpr int kParallelSaveRows = 2048;
}  // namespace

Cells::Cells(SST& sst, ColInfoList& col_info_list) : cell_list_(sst, col_info_list, row_list_) {}

Cells::~Cells() = default;

void Cells::Clear() {
  cell_list_.Clear();
  row_list_.Clear();
  streamed_.reset();
}

void Cells::AttachStreamed(std::unique_ptr<StreamedCells> streamed) { streamed_ = std::move(streamed); }

void Cells::CopyFrom(const Cells& source) {
  row_list_.CopyFrom(source.row_list_);
  cell_list_.CopyFrom(source.cell_list_);
}

void Cells::AddRow(std::unique_ptr<biff::RowRecord> record) { row_list_.AddRecord(std::move(record)); }

void Cells::AddCell(std::unique_ptr<biff::CellRecord> record, int row) {
  // A sheet has 256 columns; a cell beyond them could be neither written
  // inside the used range nor counted, so the file is refused.
  if (record->Column() > kMaxCol) ThrowInvalidRecord(record->Id());
  cell_list_.AddCell(std::move(record), row);
}

void Cells::AddMultipleCells(biff::MultipleValueRecord& record) {
  while (!record.Eof()) AddCell(record.ExtractOneRecord(), record.Row());
}

void Cells::FixRows() {
  const int count = cell_list_.Count();
  for (int row = 0; row < count; ++row) {
    const CellRecordList& cells = cell_list_.Items(row);
    if (cells.Count() == 0) continue;
    int min_col = cells[0].Column();
    int max_col = min_col;
    for (int i = 1; i < cells.Count(); ++i) {
      min_col = std::min<int>(min_col, cells[i].Column());
      max_col = std::max<int>(max_col, cells[i].Column());
    }
    if (!row_list_.HasRow(row)) {
      row_list_.AddRow(row);
      biff::RowRecord& record = row_list_.Items(row);
      record.SetMinCol(static_cast<uint16_t>(min_col));
      record.SetMaxCol(static_cast<uint16_t>(max_col + 1));
      continue;
    }
    // A loaded ROW record whose span misses some of its cells would leave
    // them outside the used range: widen it.
    biff::RowRecord& record = row_list_.Items(row);
    if (record.MinCol() > min_col) record.SetMinCol(static_cast<uint16_t>(min_col));
    if (record.MaxCol() < max_col + 1) record.SetMaxCol(static_cast<uint16_t>(max_col + 1));
  }
  if (count > 0) row_list_.AddRow(count - 1);
}

biff::CellRange Cells::CalcUsedRange() const {
  biff::CellRange range;
  const int rows = row_list_.Count();
  range.top = rows;
  for (int row = 0; row < rows; ++row) {
    if (row_list_.HasRow(row)) {
      range.top = row;
      break;
    }
  }
  range.bottom = rows - 1;
  range.left = 0;
  int right = 0;
  for (int row = range.top; row < rows; ++row) {
    const biff::RowRecord* record = row_list_.Find(row);
    if (record != nullptr) right = std::max<int>(right, record->MaxCol());
  }
  range.right = right > 0 ? right - 1 : 0;
  return range;
}

void Cells::SaveToStream(ByteWriter& data_stream) const {
  if (streamed_) {
    streamed_->SaveToStream(data_stream);
    return;
  }
  const biff::CellRange range = CalcUsedRange();
  biff::Dimensions::OfRange(range).Write(data_stream);
  if (range.bottom < range.top) return;

  // Row blocks are written independently of each other: a large sheet's
  // second half goes into memory on a helper thread while this thread writes
  // the first, and is appended after it.
  const int rows = range.bottom - range.top + 1;
  if (rows < kParallelSaveRows) {
    SaveBlocks(data_stream, range, range.top, range.bottom);
    return;
  }
  const int split = range.top + (rows / 2 / kBlockRows) * kBlockRows;
  MemoryWriter second_half;
  RunAlongside([&] { SaveBlocks(second_half, range, split, range.bottom); },
               [&] { SaveBlocks(data_stream, range, range.top, split - 1); });
  data_stream.WriteRaw(second_half.bytes().data(), second_half.bytes().size());
}

void Cells::SaveBlocks(ByteWriter& data_stream, const biff::CellRange& range, int first_row,
                       int last_row) const {
  for (int block = first_row; block <= last_row; block += kBlockRows) {
    const int last = std::min(block + kBlockRows - 1, last_row);
    for (int row = block; row <= last; ++row) {
      const biff::RowRecord* record = row_list_.Find(row);
      if (record != nullptr) record->SaveRangeToStream(data_stream, range.left, range.right);
    }
    for (int row = block; row <= last && row < cell_list_.Count(); ++row) {
      cell_list_.Items(row).SaveJoinedRange(&data_stream, range, false);
    }
  }
}

int64_t Cells::FixTotalSize(bool needs_recalc) const {
  if (streamed_) return streamed_->TotalSize();
  return row_list_.TotalSize() + biff::Dimensions::kRecordSize + cell_list_.FixTotalSize(needs_recalc);
}

}  // namespace xls::model
