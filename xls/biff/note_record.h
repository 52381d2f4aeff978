#pragma once
// NOTE (0x001C): a cell comment; row and column at 0 and 2.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class NoteRecord final : public KeptRecord<NoteRecord, BaseRowColRecord> {
 public:
  static constexpr uint16_t kId = kIdNote;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
