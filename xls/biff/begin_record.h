#pragma once
// BEGIN (0x1033): opens a block of chart records.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class BeginRecord final : public KeptRecord<BeginRecord> {
 public:
  static constexpr uint16_t kId = kIdChartBegin;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
