#pragma once
// PLS (0x004D): printer driver data (u16 environment, then driver bytes).

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class PlsRecord final : public KeptRecord<PlsRecord> {
 public:
  static constexpr uint16_t kId = kIdPls;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
