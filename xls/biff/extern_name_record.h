#pragma once
// EXTERNNAME (0x0023, 0x0223): a name defined in the workbook of the SUPBOOK
// before it. Kept and written back unchanged.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class ExternNameRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdExternName;
  using BaseRecord::BaseRecord;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
