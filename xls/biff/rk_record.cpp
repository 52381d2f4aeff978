/*
 * Converts doubles to and from 32-bit RK words and keeps one such word in a cell record. EncodeRK
 * tries the number as it stands, then times 100, and DecodeRK undoes whichever form the two low
 * bits name; SetValue and GetValue go through this pair. On saving, CanJoinNext tells whether two
 * neighbours can merge, and the Save*Mul methods write the first, middle and last pieces of one
 * MULRK.
 */
#include "xls/biff/rk_record.h"

#include <cmath>
#include <cstring>

#include "xls/biff/cell_record_checks.h"
#include "xls/biff/cell_value_text.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

namespace {

uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The float form: a double whose low 34 bits are all 0.
bool FloatForm(double y, uint32_t& rk) {
  const uint64_t bits = Bits(y);
  const uint32_t high = static_cast<uint32_t>(bits >> 32);
  // The two lowest bits of the high word must be 0 as well, because the RK word puts its flags
  // there.
  if (static_cast<uint32_t>(bits) != 0 || (high & 0x3) != 0) return false;
  rk = high;
  return true;
}

// The integer form: a whole number in the 30-bit signed range.
bool IntegerForm(double y, uint32_t& rk) {
  // The negated range test also rejects NaN, before the cast. 524289 needs 19 fraction bits as a
  // double, one more than the float form holds, so it is stored here as 524289 x 4 + 2.
  if (!(y >= -536870912.0 && y <= 536870911.0) || std::floor(y) != y) return false;
  const int32_t n = static_cast<int32_t>(y);
  rk = static_cast<uint32_t>(n) * 4u + 2u;
  return true;
}

}  // namespace

bool EncodeRK(double value, uint32_t& rk) {
  if (FloatForm(value, rk)) return true;
  if (IntegerForm(value, rk)) return true;
  const double scaled = value * 100.0;
  if (FloatForm(scaled, rk) || IntegerForm(scaled, rk)) {
    // Both forms leave bit 0 clear, so adding 1 just sets the divide flag: 0.01 scales to 1.0,
    // whose high word 0x3FF00000 becomes 0x3FF00001.
    rk += 1;
    return true;
  }
  return false;
}

double DecodeRK(uint32_t rk) {
  double result;
  if ((rk & 0x2) != 0) {
    // The signed shift keeps the sign: 0xFFFFFFFE gives -1.
    result = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&result, &bits, sizeof result);
  }
  if ((rk & 0x1) != 0) result /= 100.0;
  return result;
}

RKRecord::RKRecord(uint16_t id, RecordBody data)
    : CellRecord(id, CheckedBody(id, std::move(data), kBodySize)) {}

std::unique_ptr<RKRecord> RKRecord::CreateFromData(int row, int col, int xf) {
  return std::make_unique<RKRecord>(
      kId, NewCellData(kBodySize, static_cast<uint16_t>(row), static_cast<uint16_t>(col), static_cast<uint16_t>(xf)));
}

Variant RKRecord::GetValue() const { return Variant::Number(DecodeRK(RK())); }

void RKRecord::SetValue(const Variant& value) {
  const bool numeric = value.kind() == Variant::Kind::kNumber || value.kind() == Variant::Kind::kDateTime;
  uint32_t rk = 0;
  if (!numeric || !EncodeRK(value.AsNumber(), rk)) {
    throw XlsError(messages::Format(messages::kInvalidCellValue, {VariantText(value)}));
  }
  // Reached only after a successful encoding, so a rejected value leaves the old one in place.
  SetU32At(kValueOffset, rk);
}

bool RKRecord::CanJoinNext(const CellRecord* next_record, int32_t max_col) const {
  // Only plain 10-byte RK cells join: anything longer would lose bytes in a MULRK.
  return next_record != nullptr && next_record->Id() == kId && DataSize() == kBodySize &&
         next_record->DataSize() == kBodySize && Continue() == nullptr && next_record->Continue() == nullptr &&
         next_record->Column() == Column() + 1 && next_record->Column() <= max_col;
}

void RKRecord::SaveFirstMul(ByteWriter& workbook, int32_t joined_record_size) {
  workbook.Write16(kIdMulRk);
  // The length excludes the 4 header bytes: two cells take 14 + 8 = 22 bytes, so 18 is written.
  workbook.Write16(static_cast<uint16_t>(joined_record_size - 4));
  workbook.Write16(Row());
  workbook.Write16(Column());
  workbook.Write16(XF());
  workbook.Write32(RK());
}

void RKRecord::SaveMidMul(ByteWriter& workbook) {
  workbook.Write16(XF());
  workbook.Write32(RK());
}

void RKRecord::SaveLastMul(ByteWriter& workbook) {
  workbook.Write16(XF());
  workbook.Write32(RK());
  workbook.Write16(Column());
}

std::unique_ptr<BaseRecord> RKRecord::DoCopyTo() const { return std::make_unique<RKRecord>(*this); }

}  // namespace xls::biff
