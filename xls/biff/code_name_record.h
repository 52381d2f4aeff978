#pragma once
// CODENAME (0x01BA): the VBA code name of the workbook or a sheet, a BIFF8
// string with a 2-byte length at 0.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class CodeNameRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdCodeName;

  using BaseRecord::BaseRecord;
  static std::unique_ptr<CodeNameRecord> CreateNew(std::string_view utf8_name);
  std::string Name() const;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr int32_t kNameOffset = 0;
};

}  // namespace xls::biff
