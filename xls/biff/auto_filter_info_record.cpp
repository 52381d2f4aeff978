/*
 * Copies the record as its own type behind a base pointer.
 */
#include "xls/biff/auto_filter_info_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> AutoFilterInfoRecord::DoCopyTo() const {
  return std::make_unique<AutoFilterInfoRecord>(*this);
}

}  // namespace xls::biff
