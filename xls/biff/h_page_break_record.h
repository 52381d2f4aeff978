#pragma once
// HORIZONTALPAGEBREAKS (0x001B): a sheet's manual breaks between rows.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class HPageBreakRecord final : public KeptRecord<HPageBreakRecord> {
 public:
  static constexpr uint16_t kId = kIdHorizontalPageBreaks;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
