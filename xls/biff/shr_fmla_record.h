#pragma once
// SHRFMLA (0x04BC): a shared formula.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class ShrFmlaRecord final : public KeptRecord<ShrFmlaRecord> {
 public:
  static constexpr uint16_t kId = kIdShrFmla;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
