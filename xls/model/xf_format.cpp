/*
 * Joins XF records to the font and format lists they index: building adds the font and number
 * format first, since the record stores the resulting indexes, while reading and colour marking
 * resolve the font through one shared lookup.
 */
#include "xls/model/xf_format.h"

#include <utility>

namespace xls::model {

namespace {

// Null for an empty slot or an empty list, where even position 0 fails the check.
const biff::FontRecord* XFFont(const biff::XFRecord& xf, const FontRecordList& fonts) {
  const int position = xf.GetActualFontIndex(fonts.Count());
  return position < fonts.Count() ? fonts.Font(position) : nullptr;
}

}  // namespace

std::unique_ptr<biff::XFRecord> BuildXF(const CellFormat& fmt, FontRecordList& fonts, FormatRecordList& formats) {
  const int font_index = fonts.AddFont(fmt.Font);
  const int format_id = formats.AddFormat(fmt.Format);
  return biff::XFRecord::CreateFromFormat(fmt, static_cast<uint16_t>(font_index), static_cast<uint16_t>(format_id));
}

CellFormat ReadXF(const biff::XFRecord& xf, const FontRecordList& fonts, FormatRecordList& formats) {
  const biff::FontRecord* font = XFFont(xf, fonts);
  return xf.ToCellFormat(font != nullptr ? font->ToCellFont() : CellFont{}, formats.GetFormat(xf.FormatIndex()));
}

void MarkXFColors(const biff::XFRecord& xf, const FontRecordList& fonts, std::vector<bool>& used) {
  xf.MarkUsedColors(used);
  const biff::FontRecord* font = XFFont(xf, fonts);
  if (font == nullptr) return;
  const int32_t color_number = font->ColorIndex();
  // With 8 flags, 7 is marked; 8 and -1 are skipped.
  if (color_number >= 0 && color_number < static_cast<int32_t>(used.size())) used[color_number] = true;
}

}  // namespace xls::model
