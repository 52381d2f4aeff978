#pragma once
// STRING (0x0207): a formula's text result, a BIFF8 string with a 2-byte
// length at 0 (it may continue in CONTINUE records). Never written by itself:
// the formula record writes its own string result when saved.

#include <cstdint>
#include <memory>
#include <string>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class StringRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdString;

  using BaseRecord::BaseRecord;
  // UTF-8 text.
  std::string Value() const;
  void SaveToStream(ByteWriter& workbook) override;
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr int32_t kValueOffset = 0;
};

}  // namespace xls::biff
