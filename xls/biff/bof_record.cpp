/*
 * Refuses a section start that is not BIFF8 as soon as its record is built.
 */
#include "xls/biff/bof_record.h"

#include <string>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

BOFRecord::BOFRecord(uint16_t id, RecordBody data) : BaseRecord(id, std::move(data)) {
  // The size test comes first, so a short body is refused without reading its version.
  if (DataSize() < kVersionOffset + 2 || GetU16At(kVersionOffset) != kBiff8Version) {
    throw XlsError(std::string(messages::kInvalidExcelVersion));
  }
}

std::unique_ptr<BaseRecord> BOFRecord::DoCopyTo() const { return std::make_unique<BOFRecord>(*this); }

}  // namespace xls::biff
