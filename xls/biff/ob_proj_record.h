#pragma once
// OBPROJ (0x00D3): the workbook holds macros.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class ObProjRecord final : public KeptRecord<ObProjRecord> {
 public:
  static constexpr uint16_t kId = kIdObProj;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
