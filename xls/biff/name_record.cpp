#include "xls/biff/name_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> NameRecord::DoCopyTo() const { return std::make_unique<NameRecord>(*this); }

}  // namespace xls::biff
