#pragma once
// MSODRAWINGGROUP (0x00EB): the workbook's drawing group data.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class DrawingGroupRecord final : public KeptRecord<DrawingGroupRecord> {
 public:
  static constexpr uint16_t kId = kIdMsoDrawingGroup;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
