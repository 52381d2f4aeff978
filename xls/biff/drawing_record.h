#pragma once
// MSODRAWING (0x00EC): a sheet's drawing data.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class DrawingRecord final : public KeptRecord<DrawingRecord> {
 public:
  static constexpr uint16_t kId = kIdMsoDrawing;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
