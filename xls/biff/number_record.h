#pragma once
// NUMBER (0x0203), 14-byte body: row, column, XF (u16 each), IEEE 754 double.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class NumberRecord : public CellRecord {
 public:
  static constexpr uint16_t kId = kIdNumber;
  static constexpr uint16_t kBodySize = 14;

  // From file data; a body under 14 bytes fails with "Record with ID 0x%x is invalid".
  NumberRecord(uint16_t id, RecordBody data);
  static std::unique_ptr<NumberRecord> CreateFromData(int row, int col, int xf);

  Variant GetValue() const override;
  // Stores a number or date-time as a double; any other kind fails with "Invalid cell value: \"%s\"".
  void SetValue(const Variant& value) override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
