/*
 * Opens a cell stream for the document's active sheet and, once filled, ends it and attaches it
 * there.
 */
#include "xls/facade/streamed_sheet_writer.h"

namespace xls::facade {

std::unique_ptr<StreamedSheetWriter> StreamedSheetWriter::ForActiveSheet(XlsDocument& document,
                                                                       const SpillSettings& spill) {
  std::unique_ptr<model::StreamedCells> cells = document.NewStreamedCells(spill.folder, spill.memory_bound, spill.string_bound);
  if (!cells) return nullptr;
  // The constructor is private, out of std::make_unique's reach.
  return std::unique_ptr<StreamedSheetWriter>(new StreamedSheetWriter(document, std::move(cells)));
}

void StreamedSheetWriter::Finish() {
  if (!cells_) return;
  cells_->Finish();
  // sheet_ was read at construction, so activating another sheet meanwhile does not redirect the
  // cells.
  document_.AttachStreamedCells(sheet_, std::move(cells_));
}

}  // namespace xls::facade
