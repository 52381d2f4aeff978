/*
 * Lets a copied EXTERNSHEET record keep its own class.
 */
#include "xls/biff/extern_sheet_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> ExternSheetRecord::DoCopyTo() const {
  return std::make_unique<ExternSheetRecord>(*this);
}

}  // namespace xls::biff
