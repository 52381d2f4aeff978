#pragma once
// A record whose body is one u16 flag at 0, on when it equals 1: the base of
// PRINTGRIDLINES, HCENTER and VCENTER.

#include <cstdint>
#include <memory>

#include "xls/biff/records.h"

namespace xls::biff {

class BoolFlagRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  bool Value() const { return GetU16At(kFlagOffset) == 1; }
  void SetValue(bool value) { SetU16At(kFlagOffset, value ? 1 : 0); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kFlagOffset = 0;
};

}  // namespace xls::biff
