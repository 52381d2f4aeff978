#pragma once
// 1904 (0x0022): dates count from 1904 when the u16 at 0 is 1, else from 1900.

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class Record1904 : public BaseRecord {
 public:
  static constexpr uint16_t kId = kId1904;

  using BaseRecord::BaseRecord;
  bool Is1904() const { return GetU16At(kIs1904Offset) == 1; }
  void SetIs1904(bool value) { SetU16At(kIs1904Offset, value ? 1 : 0); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kIs1904Offset = 0;
};

}  // namespace xls::biff
