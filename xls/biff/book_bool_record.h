#pragma once
// BOOKBOOL (0x00DA): the u16 at 0 is 1 when the values of external links are
// not saved with the workbook.

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class BookBoolRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdBookBool;

  using BaseRecord::BaseRecord;
  bool SaveExternalLinkValues() const { return GetU16At(kNoSaveExternalValuesOffset) != 1; }
  void SetSaveExternalLinkValues(bool value) { SetU16At(kNoSaveExternalValuesOffset, value ? 0 : 1); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kNoSaveExternalValuesOffset = 0;
};

}  // namespace xls::biff
