/*
 * Copies either centring record; the copied base part keeps the id.
 */
#include "xls/biff/print_centered_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> PrintCenteredRecord::DoCopyTo() const {
  return std::make_unique<PrintCenteredRecord>(*this);
}

}  // namespace xls::biff
