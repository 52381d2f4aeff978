/*
 * Clones the record by copy construction, handing ownership to the caller.
 */
#include "xls/biff/standard_width_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> StandardWidthRecord::DoCopyTo() const {
  return std::make_unique<StandardWidthRecord>(*this);
}

}  // namespace xls::biff
