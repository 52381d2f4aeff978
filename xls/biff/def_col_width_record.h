#pragma once
// DEFCOLWIDTH (0x0055): the default column width in characters, u16 at 0; a
// width of 256 or more is stored as 255 when the record is saved.

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class DefColWidthRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdDefColWidth;

  using BaseRecord::BaseRecord;
  uint16_t Width() const { return GetU16At(kWidthOffset); }
  void SetWidth(uint16_t value) { SetU16At(kWidthOffset, value); }
  void SaveToStream(ByteWriter& workbook) override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kWidthOffset = 0;
  // The format allows at most 255 characters of default column width.
  static constexpr uint16_t kMaxWidth = 255;
};

}  // namespace xls::biff
