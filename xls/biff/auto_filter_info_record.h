#pragma once
// AUTOFILTERINFO (0x009D): the number of an auto-filter's drop-down arrows,
// u16 at 0.

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class AutoFilterInfoRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdAutoFilterInfo;

  using BaseRecord::BaseRecord;
  uint16_t DropDownCount() const { return GetU16At(kDropDownCountOffset); }
  void SetDropDownCount(uint16_t value) { SetU16At(kDropDownCountOffset, value); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kDropDownCountOffset = 0;
};

}  // namespace xls::biff
