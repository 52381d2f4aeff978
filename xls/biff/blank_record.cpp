/*
 * Stores a cell that has only a format, and writes neighbouring ones as a single MULBLANK.
 * CanJoinNext tells whether the run can grow by one cell; SaveFirstMul, SaveMidMul and SaveLastMul
 * then each add their cell's share, and only in that order do they form a valid record.
 */
#include "xls/biff/blank_record.h"

#include "xls/biff/cell_record_checks.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

BlankRecord::BlankRecord(uint16_t id, RecordBody data)
    : CellRecord(id, CheckedBody(id, std::move(data), kBodySize)) {}

std::unique_ptr<BlankRecord> BlankRecord::CreateFromData(int row, int col, int xf) {
  return std::make_unique<BlankRecord>(
      kId, NewCellData(kBodySize, static_cast<uint16_t>(row), static_cast<uint16_t>(col), static_cast<uint16_t>(xf)));
}

// Rows are not compared, so `next_record` must come from the same row.
bool BlankRecord::CanJoinNext(const CellRecord* next_record, int32_t max_col) const {
  // Only plain 6-byte blanks join: anything longer would lose bytes in a MULBLANK.
  return next_record != nullptr && next_record->Id() == kId && DataSize() == kBodySize &&
         next_record->DataSize() == kBodySize && Continue() == nullptr && next_record->Continue() == nullptr &&
         next_record->Column() == Column() + 1 && next_record->Column() <= max_col;
}

void BlankRecord::SaveFirstMul(ByteWriter& workbook, int32_t joined_record_size) {
  workbook.Write16(kIdMulBlank);
  // The joined size includes the 4-byte record header: three cells make 10 + 2 + 4 = 16, so 12 is
  // written.
  workbook.Write16(static_cast<uint16_t>(joined_record_size - 4));
  workbook.Write16(Row());
  workbook.Write16(Column());
  workbook.Write16(XF());
}

void BlankRecord::SaveMidMul(ByteWriter& workbook) { workbook.Write16(XF()); }

void BlankRecord::SaveLastMul(ByteWriter& workbook) {
  workbook.Write16(XF());
  workbook.Write16(Column());
}

std::unique_ptr<BaseRecord> BlankRecord::DoCopyTo() const { return std::make_unique<BlankRecord>(*this); }

}  // namespace xls::biff
