#pragma once
// CF (0x01B1): one condition of a conditional format.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class CFRecord final : public KeptRecord<CFRecord> {
 public:
  static constexpr uint16_t kId = kIdCf;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
