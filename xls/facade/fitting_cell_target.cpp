#include "xls/facade/fitting_cell_target.h"

#include <algorithm>
#include <string>
#include <utility>

#include "xls/common/utf.h"

namespace xls::facade {

void FittingCellTarget::Take(int row, int col, const CellValue& value) {
  if (value.xf < 0) {
    Hold(row, col, value.value);
  } else {
    Release();
    Feed(col, value.value, value.xf);
  }
}

const FittingCellTarget::ColumnStyle& FittingCellTarget::ReadStyle(int col, int xf) {
  // A column outside the sheet is refused by the fitter; its style is read anew.
  ColumnStyle& column = columns_[col >= 1 && col <= kColCount ? static_cast<size_t>(col) : 0];
  column.xf = xf;
  column.style = styles_.Of(xf);
  column.plain_text = column.style.number_format.find_first_of("@;") == std::string::npos;
  column.numbers = fitter_.PrepareNumbers(column.style.number_format, column.style.font_size20, column.style.bold);
  return column;
}

void FittingCellTarget::FeedOtherNumber(int col, double value, const ColumnStyle& column) {
  const model::CellDisplayStyle& style = column.style;
  fitter_.AddNumber(col - 1, value, style.number_format, style.font_size20, style.bold, date1904_);
}

void FittingCellTarget::Feed(int col, const Variant& value, int xf) {
  const ColumnStyle& column = StyleOf(col, xf);
  if (IsNumber(value)) {
    FeedNumber(col, value.AsNumber(), column);
  } else {
    const model::CellDisplayStyle& style = column.style;
    fitter_.AddValue(col - 1, value, style.number_format, style.font_size20, style.bold, date1904_);
  }
}

void FittingCellTarget::Remember(int col, uint32_t id, std::string_view text) {
  // Some 2 MB at most: past a million different texts each is fed anew.
  constexpr size_t kRememberedTexts = size_t{1} << 20;
  ColumnStyle& column = columns_[static_cast<size_t>(col)];
  if (id >= kRememberedTexts || !column.plain_text) return;
  // Texts with invalid bytes can share an id with another text (both store
  // the same characters) yet measure wider. A well-formed text of the id
  // measures at least as wide as any other of it: only such is remembered.
  if (!IsWellFormedUtf8(text)) return;
  // A text fed in a smaller font could still widen the column in a larger
  // one: only the texts of one XF are remembered.
  if (column.remembered_xf < 0) column.remembered_xf = column.xf;
  if (column.remembered_xf != column.xf) return;
  if (id >= fed_.size()) fed_.resize(std::min(kRememberedTexts, std::max<size_t>(id + 1, fed_.size() * 2)), 0);
  fed_[id] = static_cast<uint16_t>(col);
}

void FittingCellTarget::FeedText(int col, std::string_view text, int xf) {
  Release();
  FeedStyledText(col, text, StyleOf(col, xf));
}

void FittingCellTarget::FeedStyledText(int col, std::string_view text, const ColumnStyle& column) {
  const model::CellDisplayStyle& style = column.style;
  // A text shows as it is unless its format has a text section; the view
  // needs no copy then.
  if (column.plain_text) {
    fitter_.AddText(col - 1, text, style.font_size20, style.bold);
  } else {
    fitter_.AddValue(col - 1, Variant::Text(std::string(text)), style.number_format, style.font_size20, style.bold,
                     date1904_);
  }
}

void FittingCellTarget::Hold(int row, int col, const Variant& value) {
  Release();
  held_.emplace(Held{row, col, value, -1});
}

void FittingCellTarget::SetCellFormat(int row, int col, int xf) {
  if (held_ && held_->row == row && held_->col == col) {
    held_->xf = xf;
  }
  // A format set on a cell stored earlier, with an XF, is not followed: the
  // writers set a format only right after its value.
}

void FittingCellTarget::FeedHeld() {
  Held held = std::move(*held_);
  held_.reset();
  Feed(held.col, held.value, held.xf);
}

}  // namespace xls::facade
