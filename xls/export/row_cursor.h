#pragma once
// The exporter's walk over the grid's records: the grid's one-pass row
// stream when it offers one, else GoToRow and CellText as the grid defines
// them. Either way a cell's text is what the grid shows for it. A stream is
// read ahead on a helper thread (ReadAheadRowStream).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xls/export/read_ahead_row_stream.h"
#include "xls/export/web_grid.h"

namespace xls::exporter {

class RowCursor {
 public:
  explicit RowCursor(WebGrid& grid) : grid_(grid) {}

  // Asks the grid for its stream, to read the texts of `columns` (grid
  // column indexes); called once, after the grid's BeginExport.
  void Open(const std::vector<int>& columns) {
    if (GridRowStream* stream = grid_.RowStream()) {
      read_ahead_ = std::make_unique<ReadAheadRowStream>(*stream, columns);
      stream_ = read_ahead_.get();
    }
  }
  // Whether the records come from the grid's row stream.
  bool Streams() const { return stream_ != nullptr; }
  // After MoveTo on a stream: whether it had no record there.
  bool PastEnd() const { return past_end_; }
  // To record `row`; rows come in order from 0, one step each.
  void MoveTo(int row) {
    if (stream_ == nullptr) {
      grid_.GoToRow(row);
    } else if (!past_end_) {
      past_end_ = !stream_->Next();
    }
  }
  // The text of `column` of the current record, valid until the next call.
  std::string_view Text(int column, int row) {
    // A stream that ends early reads like a position past the last record.
    if (stream_ != nullptr) return past_end_ ? kBlankCellText : stream_->Text(column);
    held_ = grid_.CellText(column, row);
    return held_;
  }

 private:
  WebGrid& grid_;
  std::unique_ptr<ReadAheadRowStream> read_ahead_;
  GridRowStream* stream_ = nullptr;
  bool past_end_ = false;
  std::string held_;
};

}  // namespace xls::exporter
