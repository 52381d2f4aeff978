#include "xls/biff/mul_rk_record.h"

#include "xls/biff/cell_record_checks.h"
#include "xls/biff/rk_record.h"
#include "xls/common/little_endian.h"

namespace xls::biff {

namespace {
RecordBody CheckedMulRK(uint16_t id, RecordBody data) {
  // The entries must fill the body exactly: a count that does not add up
  // means the record is damaged, and guessing its cells would invent data.
  if (data.size() < 12 || (data.size() - 6) % 6 != 0) ThrowInvalidRecord(id);
  return data;
}
}  // namespace

MulRKRecord::MulRKRecord(uint16_t id, RecordBody data)
    : MultipleValueRecord(id, CheckedMulRK(id, std::move(data))) {}

bool MulRKRecord::Eof() const { return current_col_ * 6 + 10 >= DataSize(); }

std::unique_ptr<CellRecord> MulRKRecord::ExtractOneRecord() {
  const size_t entry = kEntriesOffset + 6 * static_cast<size_t>(current_col_);
  std::vector<uint8_t> body(RKRecord::kBodySize);
  PutU16(body.data() + CellRecord::kRowOffset, Row());
  PutU16(body.data() + CellRecord::kColumnOffset, static_cast<uint16_t>(FirstColumn() + current_col_));
  // The entry is the cell's XF and RK, as they stand in an RK record.
  for (size_t i = 0; i < 6; ++i) body[CellRecord::kXfIndexOffset + i] = Data()[entry + i];
  ++current_col_;
  return std::make_unique<RKRecord>(RKRecord::kId, std::move(body));
}

std::unique_ptr<BaseRecord> MulRKRecord::DoCopyTo() const { return std::make_unique<MulRKRecord>(*this); }

}  // namespace xls::biff
