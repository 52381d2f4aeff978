#pragma once
// AI (0x1051): a chart's linked data source.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class ChartAIRecord final : public KeptRecord<ChartAIRecord> {
 public:
  static constexpr uint16_t kId = kIdChartAi;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
