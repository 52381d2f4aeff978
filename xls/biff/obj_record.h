#pragma once
// OBJ (0x005D): a drawing object.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class ObjRecord final : public KeptRecord<ObjRecord> {
 public:
  static constexpr uint16_t kId = kIdObj;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
