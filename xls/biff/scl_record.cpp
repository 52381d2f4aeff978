/*
 * Holds a zoom percentage as a fraction. Setting it fixes the denominator at 100, while reading
 * accepts whatever denominator a loaded body has.
 */
#include "xls/biff/scl_record.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace xls::biff {

std::unique_ptr<SCLRecord> SCLRecord::CreateFromData(int zoom) {
  auto record = std::make_unique<SCLRecord>(kId, std::vector<uint8_t>(kBodySize, 0));
  record->SetZoom(zoom);
  return record;
}

int SCLRecord::Zoom() const {
  const uint16_t denominator = GetU16At(kDenominatorOffset);
  if (denominator == 0) return 100;
  // nearbyint rounds halves to even in the default rounding mode.
  return static_cast<int>(std::nearbyint(100.0 * GetU16At(kNumeratorOffset) / denominator));
}

void SCLRecord::SetZoom(int value) {
  // Clamping comes before the narrowing cast, so a negative zoom becomes 10 instead of wrapping.
  SetU16At(kNumeratorOffset, static_cast<uint16_t>(std::clamp(value, 10, 400)));
  SetU16At(kDenominatorOffset, 100);
}

std::unique_ptr<BaseRecord> SCLRecord::DoCopyTo() const { return std::make_unique<SCLRecord>(*this); }

}  // namespace xls::biff
