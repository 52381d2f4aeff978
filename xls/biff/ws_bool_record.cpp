#include "xls/biff/ws_bool_record.h"

namespace xls::biff {

void WsBoolRecord::SetFlag(uint16_t mask, bool value) {
  SetValue(value ? static_cast<uint16_t>(Value() | mask) : static_cast<uint16_t>(Value() & ~mask));
}

std::unique_ptr<BaseRecord> WsBoolRecord::DoCopyTo() const { return std::make_unique<WsBoolRecord>(*this); }

}  // namespace xls::biff
