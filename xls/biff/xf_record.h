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
#include <vector>

#include "xls/biff/records.h"
#include "xls/model/cell_format.h"
#include "xls/biff/record_ids.h"

namespace xls::model {
class FontRecordList;
class FormatRecordList;
}  // namespace xls::model

namespace xls::biff {

class XFRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdXf;
  static constexpr uint16_t kBodySize = 20;

  XFRecord(uint16_t id, RecordBody data);

  // A new XF for `fmt`. Adds its font and number format to the lists when
  // they hold no equal one (even when an equal XF exists already).
  static std::unique_ptr<XFRecord> CreateFromFormat(const model::CellFormat& fmt, model::FontRecordList& font_list,
                                                    model::FormatRecordList& format_list);
  // The body CreateFromFormat builds, given the font index and format id.
  static std::vector<uint8_t> FormatBody(const model::CellFormat& fmt, uint16_t font_index, uint16_t format_id);

  // The format this XF describes. A font index outside the list reads font 0.
  model::CellFormat ToCellFormat(const model::FontRecordList& font_list, model::FormatRecordList& format_list) const;

  uint16_t FontIndex() const { return GetU16At(0); }
  uint16_t FormatIndex() const { return GetU16At(2); }
  model::HAlign HAlign() const;
  model::VAlign VAlign() const;
  uint8_t Rotation() const;
  bool WrapText() const;
  // The stored fill pattern (0 to 63; CellFormat.FillPattern.Pattern is this + 1).
  uint8_t CellPattern() const;
  // Stored colour indexes (BIFF8, colour number + 7).
  uint8_t CellFgColorIndex() const;
  uint8_t CellBgColorIndex() const;
  model::DiagonalBorder DiagonalStyle() const;
  // List position of this XF's FONT record in `font_list` (0 when outside the list).
  int GetActualFontIndex(const model::FontRecordList& font_list) const;
  // Marks in `used` (indexed by colour number) the colours this XF shows.
  void MarkUsedColors(std::vector<bool>& used, const model::FontRecordList& font_list) const;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
