#pragma once
// MULRK (0x00BD): row (u16), first column (u16), n times (XF u16, RK u32),
// last column (u16); body 6 + 6n bytes. Split into RK cells when loaded.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/multiple_value_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class MulRKRecord : public MultipleValueRecord {
 public:
  static constexpr uint16_t kId = kIdMulRk;

  // A body that is not 6 + 6n bytes with n >= 1 fails with "Record with ID 0x%x is invalid".
  MulRKRecord(uint16_t id, RecordBody data);

  int EntryCount() const { return (DataSize() - 6) / 6; }
  bool Eof() const override;
  std::unique_ptr<CellRecord> ExtractOneRecord() override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
