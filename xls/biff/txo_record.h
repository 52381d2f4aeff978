#pragma once
// TXO (0x01B6): the text of a drawing object.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class TXORecord final : public KeptRecord<TXORecord> {
 public:
  static constexpr uint16_t kId = kIdTxo;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
