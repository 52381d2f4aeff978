#pragma once
// EOF (0x000A): the end of a section, empty body.

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class EOFRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdEof;

  using BaseRecord::BaseRecord;
  EOFRecord() : BaseRecord(kId, {}) {}

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
