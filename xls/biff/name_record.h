#pragma once
// NAME (0x0018): a defined name. Kept in the globals' name list and written
// back as loaded, apart from its sheet scope when sheets move.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class NameRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdName;
  using BaseRecord::BaseRecord;

  // The sheet the name belongs to (u16 at 8): 1-based, 0 for a name of the
  // whole workbook, and 0 as well for a body too short to hold it.
  uint16_t SheetScope() const { return DataSize() >= kScopeOffset + 2 ? GetU16At(kScopeOffset) : 0; }
  // Changes nothing on a body too short to hold the scope.
  void SetSheetScope(uint16_t scope);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kScopeOffset = 8;
};

}  // namespace xls::biff
