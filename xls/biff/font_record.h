#pragma once
// FONT (0x0031): one font of the workbook.
//
// Body:
//   0  u16  height in twentieths of a point
//   2  u16  options: 0x0002 italic, 0x0008 strike-out
//   4  u16  colour index (0x7FFF automatic)
//   6  u16  weight (700 bold, 400 normal)
//   8  u16  escapement: 0 none, 1 superscript, 2 subscript
//  10  u8   underline: 0 none, 1 single, 2 double, 0x21/0x22 accounting
//  11  u8   family
//  12  u8   character set
//  13  u8   reserved
//  14       name: BIFF8 string with a 1-byte length (written 16-bit)

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"
#include "xls/common/cell_font.h"

namespace xls::biff {

class FontRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdFont;

  // There is no font index 4: list position p is font index p up to 3 and
  // p + 1 from 4 on. A font index gives its position (4 and 5 both give 4),
  // which may lie outside the list.
  static int PositionToFontIndex(int position) { return position <= 3 ? position : position + 1; }
  static int FontIndexToPosition(int font_index) { return font_index > 3 ? font_index - 1 : font_index; }

  FontRecord(uint16_t id, RecordBody data);

  // Builds the record of a font; a name of 256 characters or more fails with
  // "Invalid String record".
  static std::unique_ptr<FontRecord> CreateFromCellFont(const CellFont& font);
  CellFont ToCellFont() const;

  // Colour number of the font (stored index - 7; 0x7FFF reads as 32760).
  int32_t ColorIndex() const { return static_cast<int32_t>(GetU16At(kColorOffset)) - 7; }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kHeightOffset = 0;
  static constexpr size_t kOptionsOffset = 2;
  static constexpr size_t kColorOffset = 4;
  static constexpr size_t kWeightOffset = 6;
  static constexpr size_t kEscapementOffset = 8;
  static constexpr size_t kUnderlineOffset = 10;
  static constexpr size_t kFamilyOffset = 11;
  static constexpr size_t kCharSetOffset = 12;
  static constexpr size_t kNameOffset = 14;
};

}  // namespace xls::biff
