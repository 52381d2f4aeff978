#pragma once
// STANDARDWIDTH (0x0099): the standard column width, u16 at 0 in 1/256 of a
// character.

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class StandardWidthRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdStandardWidth;

  using BaseRecord::BaseRecord;
  uint16_t Width() const { return GetU16At(kWidthOffset); }
  void SetWidth(uint16_t value) { SetU16At(kWidthOffset, value); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kWidthOffset = 0;
};

}  // namespace xls::biff
