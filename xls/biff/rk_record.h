#pragma once
// RK (0x027E), 10-byte body: row, column, XF (u16 each), RK value (u32).
// An RK value is a compressed number: bit 0 = divide by 100, bit 1 = the
// payload is a 30-bit signed integer, bits 2-31 the payload (else the high 30
// bits of a double whose other bits are 0). Neighbouring RK cells of a row
// are written as one MULRK (0x00BD): row, first column, (XF, RK) per cell,
// last column.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

// Encodes `value` as an RK word; false when it has no exact RK form. Tries,
// in order: the float form, the integer form, the float form of value x 100,
// the integer form of value x 100.
bool EncodeRK(double value, uint32_t& rk);
// The number an RK word stands for.
double DecodeRK(uint32_t rk);

class RKRecord : public CellRecord {
 public:
  static constexpr uint16_t kId = kIdRk;
  static constexpr uint16_t kBodySize = 10;

  // From file data; a body under 10 bytes fails with "Record with ID 0x%x is invalid".
  RKRecord(uint16_t id, RecordBody data);
  static std::unique_ptr<RKRecord> CreateFromData(int row, int col, int xf);

  uint32_t RK() const { return GetU32At(kValueOffset); }
  // The decoded number.
  Variant GetValue() const override;
  // Stores a number; one without an RK form fails with "Invalid cell value: \"%s\"".
  void SetValue(const Variant& value) override;

  bool CanJoinNext(const CellRecord* next_record, int32_t max_col) const override;
  void SaveFirstMul(ByteWriter& workbook, int32_t joined_record_size) override;
  void SaveMidMul(ByteWriter& workbook) override;
  void SaveLastMul(ByteWriter& workbook) override;
  int64_t TotalSizeFirst() const override { return 14; }
  int64_t TotalSizeMid() const override { return 6; }
  int64_t TotalSizeLast() const override { return 8; }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
