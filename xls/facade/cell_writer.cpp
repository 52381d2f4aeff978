/*
 * Binds the writer to one store target for its whole lifetime.
 */
#include "xls/facade/cell_writer.h"

namespace xls::facade {

// queue_ must stay declared before target_, whose initializer fills it.
CellWriter::CellWriter(XlsDocument& document, bool on_second_thread)
    : document_(document),
      target_(on_second_thread ? static_cast<text::CellTextTarget&>(queue_.emplace(document)) : document) {}

void CellWriter::Finish() {
  if (queue_) queue_->Finish();
}

}  // namespace xls::facade
