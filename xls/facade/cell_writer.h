#pragma once
// Where a bulk writer (the grid export) stores its cells: straight into the
// document, through a CellStoreQueue that stores them on a second thread, or
// encoded as they come by a StreamedSheetWriter (a new sheet's cells, in
// order). Any way the workbook comes out byte for byte the same. Texts are typed
// (number, date, Boolean, text) by the text layer on the calling thread.
// Asked to, it also fits the sheet's columns to what the cells it stored
// show, from the cells as they go past (FittingCellTarget).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "xls/common/cell_format.h"
#include "xls/common/cell_value.h"
#include "xls/facade/cell_store_queue.h"
#include "xls/facade/fitting_cell_target.h"
#include "xls/facade/streamed_sheet_writer.h"
#include "xls/facade/xls_document.h"
#include "xls/text/cell_text_conversion.h"

namespace xls::facade {

// Remembers the XF a format was last stored under (see text::FormatXfMemo).
using FormatXfMemo = text::FormatXfMemo;

class CellWriter {
 public:
  CellWriter(XlsDocument& document, bool on_second_thread);
  // With `spill`, the active sheet's cells are streamed when it holds none
  // yet (positions must then come in order); else as above.
  CellWriter(XlsDocument& document, bool on_second_thread, const SpillSettings* spill);
  // With `fit_columns`, Finish also sets the width of every column that got
  // a cell showing something, as the auto-fit of the sheet would set it.
  CellWriter(XlsDocument& document, bool on_second_thread, const SpillSettings* spill, bool fit_columns);
  ~CellWriter();
  CellWriter(const CellWriter&) = delete;
  CellWriter& operator=(const CellWriter&) = delete;

  // Cell coordinates are 1-based, as in XlsDocument. Defined here, as they
  // are called once per cell of an export.
  void SetCellValue(int row, int col, const Variant& value) { target_.SetCellValue(row, col, value); }
  void TakeCellValueX(int row, int col, CellValue&& value) { target_.TakeCellValueX(row, col, std::move(value)); }
  void SetCellFormat(int row, int col, int xf) {
    if (fitting_) fitting_->target.SetCellFormat(row, col, xf);
    if (streamed_) {
      streamed_->SetCellFormat(row, col, xf);
    } else if (queue_) {
      queue_->SetCellFormat(row, col, xf);
    } else {
      document_.SetCellFormat(row, col, xf);
    }
  }
  // Stores `text` as the number, Boolean, date-time or text it reads as.
  // Texts are read under the locale settings as they were when the writer was made.
  void SetCellString(int row, int col, std::string&& text, const CellFormat& format, FormatXfMemo& memo,
                     std::string_view date_format, std::string_view time_format) {
    text::SetCellString(target_, row, col, std::move(text), format, memo, date_format, time_format, locale_);
  }
  // The same for a text the caller keeps (valid for the call only).
  void SetCellStringView(int row, int col, std::string_view text, const CellFormat& format, FormatXfMemo& memo,
                         std::string_view date_format, std::string_view time_format) {
    text::SetCellStringView(target_, row, col, text, format, memo, date_format, time_format, locale_);
  }
  // Stores what is queued and rethrows the first store error, if any;
  // streamed cells go to their sheet; fitted widths go to its columns.
  void Finish();
  bool Streamed() const { return streamed_ != nullptr; }

 private:
  // The widths of what is stored, fed on the way to the store.
  struct ColumnFitting {
    ColumnFitting(XlsDocument& document, text::CellTextTarget& stored, StreamedSheetWriter* streamed);
    model::CellDisplayStyles styles;
    model::ColumnFitter fitter;
    FittingCellTarget target;
  };

  XlsDocument& document_;
  std::optional<CellStoreQueue> queue_;
  std::unique_ptr<StreamedSheetWriter> streamed_;
  text::CellTextTarget& stored_;  // where the cells go
  std::unique_ptr<ColumnFitting> fitting_;
  text::CellTextTarget& target_;  // what the cells pass through
  const model::LocaleSettings& locale_ = model::GetLocaleSettings();
};

}  // namespace xls::facade
