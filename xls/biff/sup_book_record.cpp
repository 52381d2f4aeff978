/*
 * Builds, copies and saves a SUPBOOK with the EXTERNNAME records it owns, which follow it in the
 * stream.
 */
#include "xls/biff/sup_book_record.h"

#include "xls/common/little_endian.h"

namespace xls::biff {

SupBookRecord::SupBookRecord(uint16_t id, RecordBody data) : BaseRecord(id, std::move(data)) {}

SupBookRecord::SupBookRecord(const SupBookRecord& other) : BaseRecord(other) {
  // BaseRecord's copy does not reach the names; without this line a copy would lose them.
  extern_names_.CopyFrom(other.extern_names_);
}

std::unique_ptr<BaseRecord> SupBookRecord::DoCopyTo() const { return std::make_unique<SupBookRecord>(*this); }

std::unique_ptr<SupBookRecord> SupBookRecord::CreateEmpty(uint16_t sheet_count) {
  std::vector<uint8_t> body(4, 0);
  PutU16(&body[0], sheet_count);
  // Read as a little-endian u16, these two bytes are the 0x0401 that IsLocal() tests.
  body[2] = 0x01;
  body[3] = 0x04;
  return std::make_unique<SupBookRecord>(kId, std::move(body));
}

void SupBookRecord::AddExternName(std::unique_ptr<ExternNameRecord> name) { extern_names_.Add(std::move(name)); }

void SupBookRecord::SaveToStream(ByteWriter& workbook) {
  BaseRecord::SaveToStream(workbook);
  extern_names_.SaveToStream(workbook);
}

int64_t SupBookRecord::TotalSize() const { return BaseRecord::TotalSize() + extern_names_.TotalSize(); }

}  // namespace xls::biff
