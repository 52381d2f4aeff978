/*
 * Copies a footer as its own type, not its base.
 */
#include "xls/biff/page_footer_record.h"

namespace xls::biff {

std::unique_ptr<BaseRecord> PageFooterRecord::DoCopyTo() const { return std::make_unique<PageFooterRecord>(*this); }

}  // namespace xls::biff
