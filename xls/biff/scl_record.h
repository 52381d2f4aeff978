#pragma once
// SCL (0x00A0): a sheet's zoom as a fraction.
//
// Body (4 bytes):
//   0  u16  numerator
//   2  u16  denominator

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class SCLRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdScl;
  static constexpr size_t kBodySize = 4;

  using BaseRecord::BaseRecord;
  // A new SCL holding `zoom`/100 (clamped to 10..400).
  static std::unique_ptr<SCLRecord> CreateFromData(int zoom);
  // 100 x numerator / denominator, halves rounded to even; 100 for a zero denominator.
  int Zoom() const;
  void SetZoom(int value);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kNumeratorOffset = 0;
  static constexpr size_t kDenominatorOffset = 2;
};

}  // namespace xls::biff
