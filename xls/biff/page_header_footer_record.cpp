/*
 * Decodes the header or footer text from the body on each call and encodes it back on change.
 */
#include "xls/biff/page_header_footer_record.h"

#include "xls/biff/biff_string.h"

namespace xls::biff {

std::string PageHeaderFooterRecord::Text() const {
  // An empty body has no length field to decode.
  if (DataSize() == 0) return {};
  const BaseRecord* record = this;
  int32_t ofs = kTextOffset;
  return BiffString(2, record, ofs).GetValue();
}

void PageHeaderFooterRecord::SetText(std::string_view utf8) { SetData(BiffString(2, utf8).Encode()); }

std::unique_ptr<BaseRecord> PageHeaderFooterRecord::DoCopyTo() const {
  return std::make_unique<PageHeaderFooterRecord>(*this);
}

}  // namespace xls::biff
