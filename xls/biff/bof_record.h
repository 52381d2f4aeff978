#pragma once
// BOF (0x0809): the start of a section (globals, worksheet, chart).
//
// Body:
//   0  u16  version (must be 0x0600, else "Template file is saved with an
//           invalid Excel version")
//   2  u16  section type
//   4       build id, build year, file history and lowest version (kept as read)

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class BOFRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdBof;
  static constexpr uint16_t kBiff8Version = 0x0600;
  static constexpr uint16_t kTypeGlobals = 0x0005;
  static constexpr uint16_t kTypeWorksheet = 0x0010;
  static constexpr uint16_t kTypeChart = 0x0020;

  BOFRecord(uint16_t id, RecordBody data);
  uint16_t BOFType() const { return GetU16At(kTypeOffset); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kVersionOffset = 0;
  static constexpr size_t kTypeOffset = 2;
};

}  // namespace xls::biff
