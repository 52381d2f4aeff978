#include "xls/facade/cell_writer.h"

#include <utility>

namespace xls::facade {

CellWriter::CellWriter(XlsDocument& document, bool on_second_thread)
    : document_(document),
      target_(on_second_thread ? static_cast<text::CellTextTarget&>(queue_.emplace(document)) : document) {}

void CellWriter::TakeCellValueX(int row, int col, CellValue&& value) {
  target_.TakeCellValueX(row, col, std::move(value));
}

void CellWriter::SetCellFormat(int row, int col, int xf) {
  if (queue_) {
    queue_->SetCellFormat(row, col, xf);
  } else {
    document_.SetCellFormat(row, col, xf);
  }
}

void CellWriter::SetCellString(int row, int col, std::string&& text, const CellFormat& format, FormatXfMemo& memo,
                               std::string_view date_format, std::string_view time_format) {
  text::SetCellString(target_, row, col, std::move(text), format, memo, date_format, time_format);
}

void CellWriter::Finish() {
  if (queue_) queue_->Finish();
}

}  // namespace xls::facade
