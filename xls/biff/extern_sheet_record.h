#pragma once
// EXTERNSHEET (0x0017): the table of sheet references used by formulas.
//
// Body: u16 count, then `count` references of 6 bytes (u16 SUPBOOK index,
// u16 first sheet, u16 last sheet), continued in CONTINUE records. The loader
// reads it into the reference table and frees it; the table is written anew.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class ExternSheetRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdExternSheet;
  using BaseRecord::BaseRecord;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
