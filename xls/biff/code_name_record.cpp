/*
 * Stores a UTF-8 name as the whole record body and decodes it again, both through BiffString with
 * a 2-byte length, so writer and reader must keep the same layout.
 */
#include "xls/biff/code_name_record.h"

#include "xls/biff/biff_string.h"

namespace xls::biff {

std::unique_ptr<CodeNameRecord> CodeNameRecord::CreateNew(std::string_view utf8_name) {
  return std::make_unique<CodeNameRecord>(kId, BiffString(2, utf8_name).Encode());
}

std::string CodeNameRecord::Name() const {
  const BaseRecord* record = this;
  int32_t ofs = kNameOffset;
  return BiffString(2, record, ofs).GetValue();
}

std::unique_ptr<BaseRecord> CodeNameRecord::DoCopyTo() const { return std::make_unique<CodeNameRecord>(*this); }

}  // namespace xls::biff
