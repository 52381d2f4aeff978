/*
 * Copies a flag record as a BoolFlagRecord, unless a derived class overrides this.
 */
#include "xls/biff/bool_flag_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> BoolFlagRecord::DoCopyTo() const { return std::make_unique<BoolFlagRecord>(*this); }

}  // namespace xls::biff
