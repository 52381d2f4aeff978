#pragma once
// NAME (0x0018): a defined name. Kept in the globals' name list and written
// back unchanged.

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

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
