/*
 * Counts a grid's rows on a helper or on the calling thread; joining the helper is what makes
 * counted_ and error_ readable without a lock.
 */
#include "xls/export/pending_row_count.h"

#include "xls/common/threading.h"
#include "xls/export/web_grid.h"

namespace xls::exporter {

PendingRowCount::PendingRowCount(WebGrid& grid, bool alongside) {
  if (alongside) {
    helper_ = StartHelperThread([this, &grid] {
      try {
        counted_ = grid.RowCount();
      } catch (...) {
        error_ = std::current_exception();
      }
    });
  }
  if (!helper_) count_ = grid.RowCount();
}

PendingRowCount::~PendingRowCount() {
  if (helper_) helper_->join();
}

int PendingRowCount::Get() {
  if (!count_) {
    if (helper_) {
      helper_->join();
      // Emptied so that neither a repeated Get after an error nor the destructor joins twice.
      helper_.reset();
    }
    if (error_) std::rethrow_exception(error_);
    count_ = counted_;
  }
  return *count_;
}

}  // namespace xls::exporter
