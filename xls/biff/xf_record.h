#pragma once
// XF (0x00E0): one cell or style format. A cell's XF index is the position of
// its XF record in the globals' XF list. Loaded XF records are kept byte for
// byte; the accessors only read them.
//
// Body (20 bytes):
//   0  u16  font index (there is no font 4: index 5 is the fifth FONT record)
//   2  u16  format id
//   4  u16  bit 0 locked, bit 1 hidden, bits 4-15 parent style XF
//   6  u16  bits 0-2 horizontal alignment, 3 wrap, 4-6 vertical alignment, 8-15 rotation
//   8  u16  bits 0-3 indent, 4 shrink to fit, 10-15 attribute-used flags
//  10  u16  border styles: left 0-3, right 4-7, top 8-11, bottom 12-15
//  12  u16  colour left 0-6, right 7-13, diagonal lines 14-15
//  14  u32  colour top 0-6, bottom 7-13, diagonal 14-20, diagonal style 21-24, fill pattern 26-31
//  18  u16  fill foreground colour 0-6, background colour 7-13

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"
#include "xls/common/cell_format.h"

namespace xls::biff {

class XFRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdXf;
  static constexpr uint16_t kBodySize = 20;

  XFRecord(uint16_t id, RecordBody data);

  // A new XF for `fmt` pointing at the font and number format the caller
  // has found or added for it (the record knows neither list).
  static std::unique_ptr<XFRecord> CreateFromFormat(const CellFormat& fmt, uint16_t font_index, uint16_t format_id);
  // The body CreateFromFormat builds.
  static std::vector<uint8_t> FormatBody(const CellFormat& fmt, uint16_t font_index, uint16_t format_id);

  // The format this XF describes, given the font and number format text the
  // caller looked up for FontIndex() and FormatIndex().
  CellFormat ToCellFormat(const CellFont& font, std::string number_format) const;

  uint16_t FontIndex() const { return GetU16At(kFontIndexOffset); }
  uint16_t FormatIndex() const { return GetU16At(kFormatIdOffset); }
  xls::HAlign HAlign() const;
  xls::VAlign VAlign() const;
  uint8_t Rotation() const;
  bool WrapText() const;
  // The stored fill pattern (0 to 63; CellFormat.FillPattern.Pattern is this + 1).
  uint8_t CellPattern() const;
  // Stored colour indexes (BIFF8, colour number + 7).
  uint8_t CellFgColorIndex() const;
  uint8_t CellBgColorIndex() const;
  DiagonalBorder DiagonalStyle() const;
  // List position of this XF's FONT record in a list of `font_count` fonts
  // (0 when outside the list).
  int GetActualFontIndex(int font_count) const;
  // Marks in `used` (indexed by colour number) the border and fill colours
  // this XF shows; the font's colour is the caller's to mark.
  void MarkUsedColors(std::vector<bool>& used) const;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kFontIndexOffset = 0;
  static constexpr size_t kFormatIdOffset = 2;
  static constexpr size_t kProtectionOffset = 4;
  static constexpr size_t kAlignmentOffset = 6;
  static constexpr size_t kIndentOffset = 8;
  static constexpr size_t kBorderStylesOffset = 10;
  static constexpr size_t kBorderColorsOffset = 12;
  static constexpr size_t kBorderColorsAndPatternOffset = 14;
  static constexpr size_t kFillColorsOffset = 18;
};

}  // namespace xls::biff
