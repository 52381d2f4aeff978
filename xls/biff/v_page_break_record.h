#pragma once
// VERTICALPAGEBREAKS (0x001A): a sheet's manual breaks between columns.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class VPageBreakRecord final : public KeptRecord<VPageBreakRecord> {
 public:
  static constexpr uint16_t kId = kIdVerticalPageBreaks;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
