/*
 * Decodes a formula's text result on request but contributes nothing to the saved stream.
 */
#include "xls/biff/string_record.h"

#include "xls/biff/biff_string.h"

namespace xls::biff {

std::string StringRecord::Value() const {
  const BaseRecord* record = this;
  int32_t ofs = kValueOffset;
  return BiffString(2, record, ofs).GetValue();
}

void StringRecord::SaveToStream(ByteWriter& /*workbook*/) {}
// Both sizes are 0 to agree with the empty SaveToStream above.
int64_t StringRecord::TotalSize() const { return 0; }
int64_t StringRecord::TotalSizeNoHeaders() const { return 0; }

std::unique_ptr<BaseRecord> StringRecord::DoCopyTo() const { return std::make_unique<StringRecord>(*this); }

}  // namespace xls::biff
