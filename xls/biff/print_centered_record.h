#pragma once
// HCENTER (0x0083) and VCENTER (0x0084): the sheet is printed centred
// horizontally or vertically on the page when the flag is on.

#include <cstdint>
#include <memory>

#include "xls/biff/bool_flag_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class PrintCenteredRecord : public BoolFlagRecord {
 public:
  static constexpr uint16_t kHorizontalId = kIdHCenter;
  static constexpr uint16_t kVerticalId = kIdVCenter;

  using BoolFlagRecord::BoolFlagRecord;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
