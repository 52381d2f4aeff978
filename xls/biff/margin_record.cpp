/*
 * Replaces the margin in place after asserting the body size, so the double fills the body exactly
 * and nothing is resized.
 */
#include "xls/biff/margin_record.h"

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

void MarginRecord::SetValue(double value) {
  XlsAssert(DataSize() == kBodySize, messages::kAssertMarginRecord);
  SetDoubleAt(kValueOffset, value);
}

std::unique_ptr<BaseRecord> MarginRecord::DoCopyTo() const { return std::make_unique<MarginRecord>(*this); }

}  // namespace xls::biff
