#pragma once
// DEFAULTROWHEIGHT (0x0225): the height of rows without a ROW record.
//
// Body:
//   0  u16  options
//   2  u16  height in twips

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class DefRowHeightRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdDefaultRowHeight;

  using BaseRecord::BaseRecord;
  uint16_t Height() const { return GetU16At(kHeightOffset); }
  void SetHeight(uint16_t value) { SetU16At(kHeightOffset, value); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kHeightOffset = 2;
};

}  // namespace xls::biff
