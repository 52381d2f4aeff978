#pragma once
// STYLE (0x0293): a named cell style. Kept in the globals' record order and
// written back unchanged; it also marks where a new PALETTE record goes.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class StyleRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdStyle;
  using BaseRecord::BaseRecord;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
