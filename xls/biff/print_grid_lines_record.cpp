/*
 * Copies the record as its own type through the base interface.
 */
#include "xls/biff/print_grid_lines_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> PrintGridLinesRecord::DoCopyTo() const {
  return std::make_unique<PrintGridLinesRecord>(*this);
}

}  // namespace xls::biff
