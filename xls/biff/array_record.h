#pragma once
// ARRAY (0x0221): an array formula, normally a follower of a FORMULA record.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class ArrayRecord final : public KeptRecord<ArrayRecord> {
 public:
  static constexpr uint16_t kId = kIdArray;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
