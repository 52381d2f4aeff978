#pragma once
// The exporter's walk over the grid's records: the grid's one-pass row
// stream when it offers one, else GoToRow and CellText as the grid defines
// them. Either way a cell's text is what the grid shows for it.

#include <string>
#include <string_view>

#include "xls/export/web_grid.h"

namespace xls::exporter {

class RowCursor {
 public:
  explicit RowCursor(WebGrid& grid) : grid_(grid) {}

  // Asks the grid for its stream; called once, after the grid's BeginExport.
  void Open() { stream_ = grid_.RowStream(); }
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
    if (stream_ != nullptr) return past_end_ ? std::string_view(kEmptyCellText) : stream_->Text(column);
    held_ = grid_.CellText(column, row);
    return held_;
  }

 private:
  static constexpr const char* kEmptyCellText = "&nbsp;";
  WebGrid& grid_;
  GridRowStream* stream_ = nullptr;
  bool past_end_ = false;
  std::string held_;
};

}  // namespace xls::exporter
