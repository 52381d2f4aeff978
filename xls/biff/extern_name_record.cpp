/*
 * Lets a copied EXTERNNAME record keep its own class.
 */
#include "xls/biff/extern_name_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> ExternNameRecord::DoCopyTo() const { return std::make_unique<ExternNameRecord>(*this); }

}  // namespace xls::biff
