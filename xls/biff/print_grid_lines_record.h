#pragma once
// PRINTGRIDLINES (0x002B): the grid lines are printed when the flag is on.

#include <cstdint>
#include <memory>

#include "xls/biff/bool_flag_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class PrintGridLinesRecord : public BoolFlagRecord {
 public:
  static constexpr uint16_t kId = kIdPrintGridLines;

  using BoolFlagRecord::BoolFlagRecord;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
