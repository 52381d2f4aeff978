#pragma once
// PRECISION (0x000E): the u16 at 0 is 1 when values are calculated at full
// precision, 0 for "precision as displayed".

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class PrecisionRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdPrecision;

  using BaseRecord::BaseRecord;
  bool PrecisionAsDisplayed() const { return GetU16At(kFullPrecisionOffset) == 0; }
  void SetPrecisionAsDisplayed(bool value) { SetU16At(kFullPrecisionOffset, value ? 0 : 1); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kFullPrecisionOffset = 0;
};

}  // namespace xls::biff
