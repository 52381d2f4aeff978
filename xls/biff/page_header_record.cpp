/*
 * Copies a header as its own type, not its base.
 */
#include "xls/biff/page_header_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> PageHeaderRecord::DoCopyTo() const { return std::make_unique<PageHeaderRecord>(*this); }

}  // namespace xls::biff
