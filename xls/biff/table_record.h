#pragma once
// TABLE (0x0236): a data table, normally a follower of a FORMULA record.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class TableRecord final : public KeptRecord<TableRecord> {
 public:
  static constexpr uint16_t kId = kIdTable;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
