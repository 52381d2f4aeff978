/*
 * Decodes the sheet extent anew on each call, after a length check that keeps the read inside the
 * body.
 */
#include "xls/biff/dimensions_record.h"

#include "xls/common/xls_error.h"

namespace xls::biff {

Dimensions DimensionsRecord::Dim() const {
  if (!HasExtent()) ThrowFileInvalid();
  return Dimensions::Read(Data().data());
}

std::unique_ptr<BaseRecord> DimensionsRecord::DoCopyTo() const { return std::make_unique<DimensionsRecord>(*this); }

}  // namespace xls::biff
