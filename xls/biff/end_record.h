#pragma once
// END (0x1034): closes a block of chart records.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class EndRecord final : public KeptRecord<EndRecord> {
 public:
  static constexpr uint16_t kId = kIdChartEnd;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
