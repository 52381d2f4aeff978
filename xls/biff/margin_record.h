#pragma once
// LEFTMARGIN (0x0026), RIGHTMARGIN (0x0027), TOPMARGIN (0x0028) and
// BOTTOMMARGIN (0x0029): one page margin in inches, an IEEE double at 0
// (8-byte body).

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class MarginRecord : public BaseRecord {
 public:
  static constexpr uint16_t kLeftId = kIdLeftMargin;
  static constexpr uint16_t kRightId = kIdRightMargin;
  static constexpr uint16_t kTopId = kIdTopMargin;
  static constexpr uint16_t kBottomId = kIdBottomMargin;
  static constexpr size_t kBodySize = 8;

  using BaseRecord::BaseRecord;
  double Value() const { return GetDoubleAt(kValueOffset); }
  // Assertion "Error in Margin Record" unless the body is 8 bytes.
  void SetValue(double value);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kValueOffset = 0;
};

}  // namespace xls::biff
