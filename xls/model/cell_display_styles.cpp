/*
 * Turns an XF index into the few properties that measuring text needs, reading each XF from the
 * globals on its first request and answering later ones from a cache indexed by XF.
 */
#include "xls/model/cell_display_styles.h"

#include "xls/biff/font_record.h"
#include "xls/model/workbook_globals.h"
#include "xls/model/xf_format.h"

namespace xls::model {

CellDisplayStyles::CellDisplayStyles(WorkbookGlobals& globals) : globals_(globals) {
  if (globals_.Fonts().Count() > 0) default_font_size20_ = globals_.Fonts().Font(0)->ToCellFont().Size20;
  // A missing or non-positive size falls back to 200, which is 10 points.
  if (default_font_size20_ <= 0) default_font_size20_ = 200;
  date1904_ = globals_.Is1904();
}

const CellDisplayStyle& CellDisplayStyles::Of(int xf) {
  const int count = globals_.XF().Count();
  if (count == 0) {
    styles_.resize(1);
    return styles_[0];
  }
  if (xf < 0 || xf >= count) xf = 0;
  const auto index = static_cast<size_t>(xf);
  if (index >= known_.size()) {
    // Sized for every XF at once, so references returned earlier stay valid as long as the XF
    // count does not grow.
    styles_.resize(static_cast<size_t>(count));
    known_.resize(static_cast<size_t>(count), false);
  }
  if (!known_[index]) {
    const CellFormat format = ReadXF(*globals_.XF().XF(xf), globals_.Fonts(), globals_.Formats());
    CellDisplayStyle& style = styles_[index];
    style.number_format = format.Format;
    // A font without a positive size counts as the default font's size.
    style.font_size20 = format.Font.Size20 > 0 ? format.Font.Size20 : default_font_size20_;
    style.bold = format.Font.Style.Has(FontStyle::Bold);
    style.wrap = format.WrapText;
    known_[index] = true;
  }
  return styles_[index];
}

}  // namespace xls::model
