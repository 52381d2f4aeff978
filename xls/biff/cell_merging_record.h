#pragma once
// MERGECELLS (0x00E5): merged cell ranges.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class CellMergingRecord final : public KeptRecord<CellMergingRecord> {
 public:
  static constexpr uint16_t kId = kIdMergeCells;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
