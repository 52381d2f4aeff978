#include "xls/biff/xf_record.h"

#include "xls/biff/font_record.h"
#include "xls/common/little_endian.h"

namespace xls::biff {
namespace {

// Border colours are kept inside the palette and the two defaults (8 to 64).
uint32_t BorderColor(int32_t color_number) {
  // Colour 1 gives 8 and colour 57 gives 64. The mask works before the limits: 0 gives 7, raised
  // to 8, and 100 gives 107, cut to 64.
  uint32_t index = static_cast<uint32_t>(color_number + 7) & 0x7F;
  if (index < 8) index = 8;
  if (index > 64) index = 64;
  return index;
}

// Without the limits, low fill indexes survive a round trip: number -7 gives index 0, which
// BorderColor would raise to 8.
uint32_t PlainColor(int32_t color_number) { return static_cast<uint32_t>(color_number + 7) & 0x7F; }

int32_t BorderColorNumber(uint32_t index) { return index > 7 ? static_cast<int32_t>(index) - 7 : 1; }

}  // namespace

XFRecord::XFRecord(uint16_t id, RecordBody data) : BaseRecord(id, std::move(data)) {}

std::unique_ptr<BaseRecord> XFRecord::DoCopyTo() const { return std::make_unique<XFRecord>(*this); }

std::vector<uint8_t> XFRecord::FormatBody(const CellFormat& fmt, uint16_t font_index, uint16_t format_id) {
  std::vector<uint8_t> body(kBodySize, 0);
  const CellBorders& b = fmt.Borders;
  PutU16(&body[kFontIndexOffset], font_index);
  PutU16(&body[kFormatIdOffset], format_id);
  // The parts of each word are added, as the format's fields never overlap.
  PutU16(&body[kProtectionOffset], static_cast<uint16_t>((fmt.Locked ? 1 : 0) + (fmt.Hidden ? 2 : 0)));
  PutU16(
      &body[kAlignmentOffset],
      static_cast<uint16_t>(static_cast<uint32_t>(fmt.HAlignment) + (fmt.WrapText ? 0x08u : 0u) +
                            (static_cast<uint32_t>(fmt.VAlignment) << 4) + (static_cast<uint32_t>(fmt.Rotation) << 8)));
  PutU16(&body[kIndentOffset], static_cast<uint16_t>((fmt.Indent & 0x0Fu) + (fmt.ShrinkToFit ? 0x10u : 0u) + 0xFC00u));
  PutU16(
      &body[kBorderStylesOffset],
      static_cast<uint16_t>(static_cast<uint32_t>(b.Left.Style) + (static_cast<uint32_t>(b.Right.Style) << 4) +
                            (static_cast<uint32_t>(b.Top.Style) << 8) + (static_cast<uint32_t>(b.Bottom.Style) << 12)));
  PutU16(&body[kBorderColorsOffset],
         static_cast<uint16_t>(BorderColor(b.Left.ColorIndex) + (BorderColor(b.Right.ColorIndex) << 7) +
                               (static_cast<uint32_t>(b.DiagonalStyle) << 14)));
  PutU32(&body[kBorderColorsAndPatternOffset], BorderColor(b.Top.ColorIndex) + (BorderColor(b.Bottom.ColorIndex) << 7) +
                                                   (PlainColor(b.Diagonal.ColorIndex) << 14) +
                                                   (static_cast<uint32_t>(b.Diagonal.Style) << 21) +
                                                   (static_cast<uint32_t>(fmt.FillPattern.Pattern - 1) << 26));
  PutU16(&body[kFillColorsOffset], static_cast<uint16_t>(PlainColor(fmt.FillPattern.FgColorIndex) +
                                                         (PlainColor(fmt.FillPattern.BgColorIndex) << 7)));
  return body;
}

std::unique_ptr<XFRecord> XFRecord::CreateFromFormat(const CellFormat& fmt, uint16_t font_index, uint16_t format_id) {
  return std::make_unique<XFRecord>(kId, FormatBody(fmt, font_index, format_id));
}

int XFRecord::GetActualFontIndex(int font_count) const {
  const int position = FontRecord::FontIndexToPosition(FontIndex());
  // A position at or past the end of the font list falls back to the first font.
  return position < font_count ? position : 0;
}

CellFormat XFRecord::ToCellFormat(const CellFont& font, std::string number_format) const {
  CellFormat fmt;
  fmt.Font = font;

  const uint16_t styles = GetU16At(kBorderStylesOffset);
  const uint16_t colors1 = GetU16At(kBorderColorsOffset);
  const uint32_t colors2 = GetU32At(kBorderColorsAndPatternOffset);
  CellBorders& b = fmt.Borders;
  b.Left.Style = static_cast<BorderStyle>(styles & 0x0F);
  b.Right.Style = static_cast<BorderStyle>((styles >> 4) & 0x0F);
  b.Top.Style = static_cast<BorderStyle>((styles >> 8) & 0x0F);
  b.Bottom.Style = static_cast<BorderStyle>((styles >> 12) & 0x0F);
  b.Left.ColorIndex = BorderColorNumber(colors1 & 0x7F);
  b.Right.ColorIndex = BorderColorNumber((colors1 >> 7) & 0x7F);
  b.DiagonalStyle = static_cast<DiagonalBorder>((colors1 >> 14) & 0x03);
  b.Top.ColorIndex = BorderColorNumber(colors2 & 0x7F);
  b.Bottom.ColorIndex = BorderColorNumber((colors2 >> 7) & 0x7F);
  b.Diagonal.ColorIndex = BorderColorNumber((colors2 >> 14) & 0x7F);
  b.Diagonal.Style = static_cast<BorderStyle>((colors2 >> 21) & 0x0F);

  fmt.Format = std::move(number_format);

  fmt.FillPattern.Pattern = static_cast<uint8_t>(CellPattern() + 1);
  fmt.FillPattern.FgColorIndex = static_cast<int32_t>(CellFgColorIndex()) - 7;
  fmt.FillPattern.BgColorIndex = static_cast<int32_t>(CellBgColorIndex()) - 7;

  const uint16_t protection = GetU16At(kProtectionOffset);
  const uint16_t alignment = GetU16At(kAlignmentOffset);
  const uint16_t indent = GetU16At(kIndentOffset);
  fmt.HAlignment = HAlign();
  fmt.VAlignment = VAlign();
  fmt.WrapText = (alignment & 0x08) != 0;
  fmt.Rotation = static_cast<uint8_t>(alignment >> 8);
  fmt.Indent = static_cast<uint8_t>(indent & 0x0F);
  fmt.ShrinkToFit = (indent & 0x10) != 0;
  fmt.Locked = (protection & 0x01) != 0;
  fmt.Hidden = (protection & 0x02) != 0;
  fmt.Parent = protection >> 4;
  return fmt;
}

// Values outside the enumerations (a 3-bit field holds 7) map to the default.
xls::HAlign XFRecord::HAlign() const {
  const int v = GetU16At(kAlignmentOffset) & 0x07;
  return v <= static_cast<int>(xls::HAlign::CenterAcrossSelection) ? static_cast<xls::HAlign>(v) : xls::HAlign::General;
}

xls::VAlign XFRecord::VAlign() const {
  const int v = (GetU16At(kAlignmentOffset) >> 4) & 0x07;
  return v <= static_cast<int>(xls::VAlign::Distributed) ? static_cast<xls::VAlign>(v) : xls::VAlign::Bottom;
}

uint8_t XFRecord::Rotation() const { return static_cast<uint8_t>(GetU16At(kAlignmentOffset) >> 8); }
bool XFRecord::WrapText() const { return (GetU16At(kAlignmentOffset) & 0x08) != 0; }
uint8_t XFRecord::CellPattern() const { return static_cast<uint8_t>(GetU32At(kBorderColorsAndPatternOffset) >> 26); }
uint8_t XFRecord::CellFgColorIndex() const { return static_cast<uint8_t>(GetU16At(kFillColorsOffset) & 0x7F); }
uint8_t XFRecord::CellBgColorIndex() const { return static_cast<uint8_t>((GetU16At(kFillColorsOffset) >> 7) & 0x7F); }
DiagonalBorder XFRecord::DiagonalStyle() const {
  return static_cast<DiagonalBorder>((GetU16At(kBorderColorsOffset) >> 14) & 0x03);
}

void XFRecord::MarkUsedColors(std::vector<bool>& used) const {
  auto mark = [&used](int32_t color_number) {
    if (color_number >= 0 && color_number < static_cast<int32_t>(used.size())) used[color_number] = true;
  };
  const uint16_t styles = GetU16At(kBorderStylesOffset);
  const uint16_t colors1 = GetU16At(kBorderColorsOffset);
  const uint32_t colors2 = GetU32At(kBorderColorsAndPatternOffset);
  if ((styles & 0x000F) != 0) mark(BorderColorNumber(colors1 & 0x7F));
  if ((styles & 0x00F0) != 0) mark(BorderColorNumber((colors1 >> 7) & 0x7F));
  if ((styles & 0x0F00) != 0) mark(BorderColorNumber(colors2 & 0x7F));
  if ((styles & 0xF000) != 0) mark(BorderColorNumber((colors2 >> 7) & 0x7F));
  if (((colors2 >> 21) & 0x0F) != 0) mark(BorderColorNumber((colors2 >> 14) & 0x7F));
  const uint8_t pattern = CellPattern();
  if (pattern != 0) mark(static_cast<int32_t>(CellFgColorIndex()) - 7);
  if (pattern != 0 && pattern != 1) mark(static_cast<int32_t>(CellBgColorIndex()) - 7);
}

}  // namespace xls::biff
