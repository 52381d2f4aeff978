/*
 * Copies the record as its concrete type behind a base pointer.
 */
#include "xls/biff/def_row_height_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> DefRowHeightRecord::DoCopyTo() const { return std::make_unique<DefRowHeightRecord>(*this); }

}  // namespace xls::biff
