/*
 * Clones the record through its copy constructor, returned as a BaseRecord.
 */
#include "xls/biff/ref_mode_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> RefModeRecord::DoCopyTo() const { return std::make_unique<RefModeRecord>(*this); }

}  // namespace xls::biff
