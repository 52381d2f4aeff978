#pragma once
// MULBLANK (0x00BE): row (u16), first column (u16), n times XF (u16), last
// column (u16); body 6 + 2n bytes. Split into BLANK cells when loaded.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/multiple_value_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class MulBlankRecord : public MultipleValueRecord {
 public:
  static constexpr uint16_t kId = kIdMulBlank;

  // A body that is not 6 + 2n bytes with n >= 1 fails with "Record with ID 0x%x is invalid".
  MulBlankRecord(uint16_t id, RecordBody data);

  int EntryCount() const { return (DataSize() - 6) / 2; }
  bool Eof() const override;
  std::unique_ptr<CellRecord> ExtractOneRecord() override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
