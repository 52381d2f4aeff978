#pragma once
// REFMODE (0x000F): the u16 at 0 is 1 for A1 references, 0 for R1C1.

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class RefModeRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdRefMode;

  using BaseRecord::BaseRecord;
  bool IsR1C1() const { return GetU16At(kA1ModeOffset) != 1; }
  void SetIsR1C1(bool value) { SetU16At(kA1ModeOffset, value ? 0 : 1); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kA1ModeOffset = 0;
};

}  // namespace xls::biff
