#include "xls/facade/cell_writer.h"

namespace xls::facade {

CellWriter::CellWriter(XlsDocument& document, bool on_second_thread)
    : CellWriter(document, on_second_thread, nullptr) {}

CellWriter::CellWriter(XlsDocument& document, bool on_second_thread, const SpillSettings* spill)
    : document_(document),
      streamed_(spill != nullptr ? StreamedSheetWriter::ForActiveSheet(document, *spill) : nullptr),
      target_(streamed_          ? static_cast<text::CellTextTarget&>(*streamed_)
              : on_second_thread ? static_cast<text::CellTextTarget&>(queue_.emplace(document))
                                 : document) {}

void CellWriter::Finish() {
  if (queue_) queue_->Finish();
  if (streamed_) streamed_->Finish();
}

}  // namespace xls::facade
