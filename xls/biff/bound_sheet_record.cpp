/*
 * Builds and reads the record that ties a sheet's name to its stream position. New and renamed
 * records both get their body from MakeBody, while SheetName decodes the name from the body on
 * each call.
 */
#include "xls/biff/bound_sheet_record.h"

#include "xls/biff/biff_string.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::biff {
std::vector<uint8_t> BoundSheetRecord::MakeBody(uint32_t position, uint16_t option_flags, const std::u16string& name) {
  const BiffString encoded_name(1, std::u16string_view(name));
  std::vector<uint8_t> body(kNameOffset, 0);
  PutU32(&body[kPositionOffset], position);
  PutU16(&body[kOptionFlagsOffset], option_flags);
  // The name takes a length byte, an option byte and its characters: "Data" fits 8-bit characters,
  // giving 6 + 2 + 4 = 12 bytes.
  const std::vector<uint8_t> encoded = encoded_name.Encode();
  body.insert(body.end(), encoded.begin(), encoded.end());
  return body;
}

BoundSheetRecord::BoundSheetRecord(uint16_t id, RecordBody data) : BaseRecord(id, std::move(data)) {
  // Offset, flags and at least the name's length and option bytes.
  if (DataSize() < kNameOffset + 2) ThrowFileInvalid();
}

std::unique_ptr<BaseRecord> BoundSheetRecord::DoCopyTo() const { return std::make_unique<BoundSheetRecord>(*this); }

std::unique_ptr<BoundSheetRecord> BoundSheetRecord::CreateNew(uint16_t option_flags, const std::u16string& name) {
  return std::make_unique<BoundSheetRecord>(kId, MakeBody(0, option_flags, name));
}

std::u16string BoundSheetRecord::SheetName() const {
  // BiffString moves both variables past the string, so it is given local ones.
  const BaseRecord* record = this;
  int32_t ofs = static_cast<int32_t>(kNameOffset);
  return BiffString(1, record, ofs).GetWideValue();
}

int64_t BoundSheetRecord::SetSheetName(const std::u16string& name) {
  const int64_t before = TotalSize();
  // Position and flags are read from the old body before SetData replaces it. Renaming "Data" to
  // "Data2" returns 1.
  SetData(MakeBody(Offset(), OptionFlags(), name));
  return TotalSize() - before;
}

}  // namespace xls::biff
