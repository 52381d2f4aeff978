/*
 * Copies the record as its own type through the base interface.
 */
#include "xls/biff/precision_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> PrecisionRecord::DoCopyTo() const { return std::make_unique<PrecisionRecord>(*this); }

}  // namespace xls::biff
