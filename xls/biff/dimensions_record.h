#pragma once
// DIMENSIONS (0x0200): the used extent of a sheet, laid out by Dimensions.

#include <cstdint>
#include <memory>

#include "xls/biff/dimensions.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class DimensionsRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdDimensions;

  using BaseRecord::BaseRecord;
  // A body too short for the extent fails with "Error reading Excel records. File invalid".
  Dimensions Dim() const;
  // Whether the body is long enough for Dim().
  bool HasExtent() const { return DataSize() >= static_cast<int>(Dimensions::kBodySize); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
