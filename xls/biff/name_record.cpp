/*
 * Patches the two scope bytes at offset 8 in place, so the body's size stays unchanged.
 */
#include "xls/biff/name_record.h"

namespace xls::biff {

void NameRecord::SetSheetScope(uint16_t scope) {
  if (DataSize() >= kScopeOffset + 2) SetU16At(kScopeOffset, scope);
}

std::unique_ptr<BaseRecord> NameRecord::DoCopyTo() const { return std::make_unique<NameRecord>(*this); }

}  // namespace xls::biff
