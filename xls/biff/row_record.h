#pragma once
// ROW (0x0208), 16-byte body:
//   0 u16 row            2 u16 first column     4 u16 last column + 1
//   6 u16 height (twips) 8 u16 reserved (zeroed on load)  10 u16 reserved (kept)
//  12 u16 options: bits 0-2 outline level, bit 5 hidden, bit 6 height set by
//         hand, bit 7 row has its own format, bit 8 always 1
//  14 u16 XF word: bits 0-11 the row's XF when options bit 7 is set

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class RowRecord : public BaseRowColRecord {
 public:
  static constexpr uint16_t kId = kIdRow;
  static constexpr uint16_t kBodySize = 16;
  static constexpr uint16_t kStandardOptions = 0x0100;

  // From file data. A body shorter than 16 bytes is completed with the
  // standard values of the missing fields, so every field can be read and written.
  RowRecord(uint16_t id, RecordBody data);
  // Row `row`, span 0-0, height 255, options 0x0100, XF word 15.
  static std::unique_ptr<RowRecord> CreateStandard(int row);

  int GetRow() const { return Row(); }
  uint16_t MinCol() const { return GetU16At(kFirstColumnOffset); }
  void SetMinCol(uint16_t value) { SetU16At(kFirstColumnOffset, value); }
  uint16_t MaxCol() const { return GetU16At(kLastColumnOffset); }
  void SetMaxCol(uint16_t value) { SetU16At(kLastColumnOffset, value); }
  uint16_t Height() const { return GetU16At(kHeightOffset); }
  void SetHeight(uint16_t value) { SetU16At(kHeightOffset, value); }
  uint16_t Options() const { return GetU16At(kOptionsOffset); }
  void SetOptions(uint16_t value) { SetU16At(kOptionsOffset, value); }

  bool IsFormatted() const { return (Options() & 0x0080) != 0; }
  // The low 12 bits of the XF word when formatted, else 15.
  int XF() const { return IsFormatted() ? (GetU16At(kXfWordOffset) & 0x0FFF) : 15; }
  // Marks the row formatted (options bits 7 and 8) and stores the whole value.
  void SetXF(uint16_t value);
  // Anything but the standard options word (height, span and XF are not looked at).
  bool IsModified() const { return Options() != kStandardOptions; }
  bool IsHidden() const { return (Options() & 0x0020) != 0; }
  void Hide(bool value);
  bool IsAutoHeight() const { return (Options() & 0x0040) == 0; }
  void ManualHeight() { SetOptions(Options() | 0x0040); }
  void AutoHeight() { SetOptions(Options() & ~0x0040); }
  int GetRowOutlineLevel() const { return Options() & 0x0007; }
  void SetRowOutlineLevel(int level);

  // Writes the record with its span clamped to [min_col, max_col + 1]; the
  // stored span is not changed.
  void SaveRangeToStream(ByteWriter& data_stream, int min_col, int max_col) const;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kFirstColumnOffset = 2;
  static constexpr size_t kLastColumnOffset = 4;
  static constexpr size_t kHeightOffset = 6;
  static constexpr size_t kZeroedOffset = 8;
  static constexpr size_t kOptionsOffset = 12;
  static constexpr size_t kXfWordOffset = 14;

  // A loaded body shorter than kBodySize with the standard values of the
  // fields it lacks.
  static std::vector<uint8_t> Complete(std::vector<uint8_t> data);
};

}  // namespace xls::biff
