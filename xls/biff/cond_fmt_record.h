#pragma once
// CONDFMT (0x01B0): the ranges of a conditional format.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class CondFmtRecord final : public KeptRecord<CondFmtRecord> {
 public:
  static constexpr uint16_t kId = kIdCondFmt;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
