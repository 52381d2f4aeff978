/*
 * Builds and reads a number format record: the id, then the encoded string. WideValue decodes on
 * first use and returns a reference into the record, while Value decodes afresh on each call. No
 * method here clears the cache, so changing the body after a WideValue call would leave the old
 * text in it.
 */
#include "xls/biff/format_record.h"

#include "xls/biff/biff_string.h"
#include "xls/common/little_endian.h"

namespace xls::biff {

FormatRecord::FormatRecord(uint16_t id, RecordBody data) : BaseRecord(id, std::move(data)) {}

// The cached text follows the body, so a copy may share it.
FormatRecord::FormatRecord(const FormatRecord& other) : BaseRecord(other), value_(other.value_) {}

std::unique_ptr<BaseRecord> FormatRecord::DoCopyTo() const { return std::make_unique<FormatRecord>(*this); }

std::unique_ptr<FormatRecord> FormatRecord::CreateFromData(const std::string& fmt, uint16_t new_id) {
  const BiffString text(2, std::string_view(fmt));
  std::vector<uint8_t> body(kTextOffset, 0);
  PutU16(&body[kFormatIdOffset], new_id);
  const std::vector<uint8_t> encoded = text.Encode();
  body.insert(body.end(), encoded.begin(), encoded.end());
  return std::make_unique<FormatRecord>(kId, std::move(body));
}

const std::u16string& FormatRecord::WideValue() const {
  // The first call writes the cache despite const, so threads sharing a record need their own
  // locking.
  if (!value_) {
    const BaseRecord* record = this;
    int32_t ofs = kTextOffset;
    value_ = BiffString(2, record, ofs).GetWideValue();
  }
  return *value_;
}

std::string FormatRecord::Value() const {
  const BaseRecord* record = this;
  int32_t ofs = kTextOffset;
  return BiffString(2, record, ofs).GetValue();
}

}  // namespace xls::biff
