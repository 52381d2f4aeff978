#pragma once
// BOUNDSHEET (0x0085): one sheet of the workbook, in sheet order.
//
// Body:
//   0  u32  stream position of the sheet's BOF
//   4  u16  option flags: bits 0-1 visibility (0 visible, 1 hidden, 2 very
//           hidden), high byte the sheet kind
//   6       sheet name: BIFF8 string with a 1-byte length

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class BoundSheetRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdBoundSheet;

  // A body under 7 bytes fails with "Error reading Excel records. File invalid".
  BoundSheetRecord(uint16_t id, RecordBody data);

  // A new record at position 0; a name of 256 characters or more fails with
  // "Invalid String record".
  static std::unique_ptr<BoundSheetRecord> CreateNew(uint16_t option_flags, const std::u16string& name);

  uint32_t Offset() const { return GetU32At(kPositionOffset); }
  void SetOffset(uint32_t offset) { SetU32At(kPositionOffset, offset); }
  uint16_t OptionFlags() const { return GetU16At(kOptionFlagsOffset); }
  void SetOptionFlags(uint16_t flags) { SetU16At(kOptionFlagsOffset, flags); }
  std::u16string SheetName() const;
  // Rebuilds the body with the new name; returns the change of TotalSize,
  // which the owning list must be told (AdaptSize).
  int64_t SetSheetName(const std::u16string& name);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kPositionOffset = 0;
  static constexpr size_t kOptionFlagsOffset = 4;
  static constexpr size_t kNameOffset = 6;

  static std::vector<uint8_t> MakeBody(uint32_t position, uint16_t option_flags, const std::u16string& name);
};

}  // namespace xls::biff
