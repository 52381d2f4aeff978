#pragma once
// COLINFO (0x007D), 12-byte body: first column, last column, width (1/256 of
// a character), XF, options (bit 0 hidden, bits 8-10 outline level),
// reserved (u16 each). Never kept: the worksheet splits it into one column
// entry per column and writes COLINFO records again from those entries.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class ColInfoRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdColInfo;

  // From file data; a body under 10 bytes fails with "Record with ID 0x%x is invalid".
  ColInfoRecord(uint16_t id, RecordBody data);

  uint16_t FirstColumn() const { return GetU16At(kFirstColumnOffset); }
  uint16_t LastColumn() const { return GetU16At(kLastColumnOffset); }
  uint16_t Width() const { return GetU16At(kWidthOffset); }
  uint16_t XF() const { return GetU16At(kXfIndexOffset); }
  uint16_t Options() const { return GetU16At(kOptionsOffset); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kFirstColumnOffset = 0;
  static constexpr size_t kLastColumnOffset = 2;
  static constexpr size_t kWidthOffset = 4;
  static constexpr size_t kXfIndexOffset = 6;
  static constexpr size_t kOptionsOffset = 8;
};

}  // namespace xls::biff
