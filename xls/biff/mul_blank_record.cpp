/*
 * Splits one run of blank cells into single BLANK records. The position is kept in current_col_,
 * so callers test Eof before each ExtractOneRecord, which reads an entry without checking and
 * moves on by one.
 */
#include "xls/biff/mul_blank_record.h"

#include "xls/biff/blank_record.h"
#include "xls/biff/cell_record_checks.h"
#include "xls/common/little_endian.h"

namespace xls::biff {

namespace {
// Testing for 8 bytes first demands one entry and keeps the subtraction from wrapping.
RecordBody CheckedMulBlank(uint16_t id, RecordBody data) {
  // The entries must fill the body exactly; see MULRK.
  if (data.size() < 8 || (data.size() - 6) % 2 != 0) ThrowInvalidRecord(id);
  return data;
}
}  // namespace

MulBlankRecord::MulBlankRecord(uint16_t id, RecordBody data)
    : MultipleValueRecord(id, CheckedMulBlank(id, std::move(data))) {}

// Row, first column and last column take 6 bytes. With three entries the body has 12, so the end
// is reached when current_col_ is 3.
bool MulBlankRecord::Eof() const { return current_col_ * 2 + 6 >= DataSize(); }

std::unique_ptr<CellRecord> MulBlankRecord::ExtractOneRecord() {
  const size_t entry = kEntriesOffset + 2 * static_cast<size_t>(current_col_);
  std::vector<uint8_t> body(BlankRecord::kBodySize);
  PutU16(body.data() + CellRecord::kRowOffset, Row());
  PutU16(body.data() + CellRecord::kColumnOffset, static_cast<uint16_t>(FirstColumn() + current_col_));
  body[CellRecord::kXfIndexOffset] = Data()[entry];
  body[CellRecord::kXfIndexOffset + 1] = Data()[entry + 1];
  ++current_col_;
  return std::make_unique<BlankRecord>(BlankRecord::kId, std::move(body));
}

std::unique_ptr<BaseRecord> MulBlankRecord::DoCopyTo() const { return std::make_unique<MulBlankRecord>(*this); }

}  // namespace xls::biff
