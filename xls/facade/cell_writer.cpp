/*
 * Picks one store for a bulk writer's cells: a streamed sheet, a queue or the document itself. On
 * request a column-fitting target stands in front of it. Finish ends these stages in the order
 * cells pass through them, then sets the fitted widths.
 */
#include "xls/facade/cell_writer.h"

#include "xls/facade/workbook.h"

namespace xls::facade {

CellWriter::ColumnFitting::ColumnFitting(XlsDocument& document, text::CellTextTarget& stored,
                                         StreamedSheetWriter* streamed)
    : styles(document.GetWorkbook().Globals()),
      fitter(styles.DefaultFontSize20()),
      target(stored, styles, fitter, streamed) {}

CellWriter::CellWriter(XlsDocument& document, bool on_second_thread)
    : CellWriter(document, on_second_thread, nullptr, false) {}

CellWriter::CellWriter(XlsDocument& document, bool on_second_thread, const SpillSettings* spill)
    : CellWriter(document, on_second_thread, spill, false) {}

// Streaming wins over the queue; when ForActiveSheet gives null, on_second_thread decides. Members
// initialise in declaration order, so queue_ already exists, empty, when stored_ fills it.
CellWriter::CellWriter(XlsDocument& document, bool on_second_thread, const SpillSettings* spill, bool fit_columns)
    : document_(document),
      streamed_(spill != nullptr ? StreamedSheetWriter::ForActiveSheet(document, *spill) : nullptr),
      stored_(streamed_          ? static_cast<text::CellTextTarget&>(*streamed_)
              : on_second_thread ? static_cast<text::CellTextTarget&>(queue_.emplace(document))
                                 : document),
      fitting_(fit_columns ? std::make_unique<ColumnFitting>(document, stored_, streamed_.get()) : nullptr),
      target_(fitting_ ? static_cast<text::CellTextTarget&>(fitting_->target) : stored_) {}

CellWriter::~CellWriter() = default;

void CellWriter::Finish() {
  if (fitting_) fitting_->target.Finish();
  if (queue_) queue_->Finish();
  if (streamed_) streamed_->Finish();
  if (fitting_) {
    // Reached only when no Finish above threw; the fitter's column 0 is the document's column 1.
    for (const auto& [column, width] : fitting_->fitter.Widths()) document_.SetColumnWidth(column + 1, width);
  }
}

}  // namespace xls::facade
