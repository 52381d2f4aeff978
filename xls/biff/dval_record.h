#pragma once
// DVAL (0x01B2): the header of a sheet's data validations.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class DValRecord final : public KeptRecord<DValRecord> {
 public:
  static constexpr uint16_t kId = kIdDVal;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
