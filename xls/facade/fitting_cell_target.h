#pragma once
// A cell target that passes every cell on to another target and feeds what
// it shows to a column fitter on the way: the widths of a sheet whose cells
// are written once, in one pass, come out without reading the cells back.
// A value stored without an XF of its own counts under XF 15, the XF of a
// new cell on a sheet without row or column formats (as an export's sheets
// are); its format set right after it at the same position replaces that.
// Into a streamed sheet, a text its column was fed before in the same XF
// (the string table knows the text by its id) cannot widen the column
// again and is not fed twice: most of a report's texts repeat.

#include <optional>
#include <string_view>
#include <vector>

#include "xls/common/cell_value.h"
#include "xls/common/limits.h"
#include "xls/facade/streamed_sheet_writer.h"
#include "xls/model/cell_display_styles.h"
#include "xls/model/column_fitter.h"
#include "xls/text/cell_text_target.h"

namespace xls::facade {

class FittingCellTarget final : public text::CellTextTarget {
 public:
  // `inner`, `styles` and `fitter` are not owned and must outlive this
  // target; so must `streamed`, the inner target when it is a streamed
  // sheet (nullptr otherwise).
  FittingCellTarget(text::CellTextTarget& inner, model::CellDisplayStyles& styles, model::ColumnFitter& fitter,
                    StreamedSheetWriter* streamed = nullptr)
      : inner_(inner),
        styles_(styles),
        fitter_(fitter),
        streamed_(streamed),
        date1904_(styles.Date1904()),
        columns_(static_cast<size_t>(kColCount) + 1) {}

  void SetCellValue(int row, int col, const Variant& value) override {
    Hold(row, col, value);
    inner_.SetCellValue(row, col, value);
  }
  void SetCellValueX(int row, int col, const CellValue& value) override {
    Take(row, col, value);
    inner_.SetCellValueX(row, col, value);
  }
  void TakeCellValueX(int row, int col, CellValue&& value) override {
    // A streamed sheet encodes the value at once: called directly, not
    // through the target's interface (the hops are a good part of a cell).
    // Its numbers, the commonest values, are settled first.
    if (streamed_ != nullptr && value.xf >= 0 && col >= 1 && col <= kColCount && IsNumber(value.value)) {
      // Stored first: the fitter's work ends the call.
      streamed_->SetCellValueX(row, col, value);
      Release();
      FeedNumber(col, value.value.AsNumber(), StyleInSheet(col, value.xf));
    } else if (streamed_ == nullptr) {
      Take(row, col, value);
      inner_.TakeCellValueX(row, col, std::move(value));
    } else {
      Take(row, col, value);
      streamed_->SetCellValueX(row, col, value);
    }
  }
  void SetCellTextX(int row, int col, std::string_view text, int xf) override {
    // A streamed sheet's text, the commonest cell, is settled first.
    if (streamed_ != nullptr && col >= 1 && col <= kColCount && !text.empty()) {
      // Stored first: the row need not be kept across the call.
      streamed_->SetCellTextX(row, col, text, xf);
      Release();
      const ColumnStyle& column = StyleInSheet(col, xf < 0 ? kDefaultXF : xf);
      if (!FedBefore(column, col, text)) FeedStyledText(col, text, column);
      return;
    }
    FeedText(col, text, xf);
    inner_.SetCellTextX(row, col, text, xf);
  }
  int GetCellFormat(int row, int col) override { return inner_.GetCellFormat(row, col); }
  CellFormat GetFormatList(int index) override { return inner_.GetFormatList(index); }
  int AddFormat(const CellFormat& format) override { return inner_.AddFormat(format); }

  // The XF the caller gives the cell it stored last (the caller stores it).
  void SetCellFormat(int row, int col, int xf);
  // Feeds the cell still held; call once every cell is stored.
  void Finish() { Release(); }

 private:
  // A value without an XF waits for a format that may follow it.
  struct Held {
    int row;
    int col;
    Variant value;
    int xf;
  };
  // Feeds a value with its own XF at once and holds one without.
  void Take(int row, int col, const CellValue& value);
  // The style of a column's cells, kept for the XF its last cell had: the
  // cells of a column mostly share one.
  struct ColumnStyle {
    int xf = -1;
    model::CellDisplayStyle style;
    bool plain_text = true;  // a text shows as it is (no text section in the format)
    model::ColumnFitter::NumberStyle numbers;
    // The XF of the texts the column has in fed_: its first streamed text's.
    int remembered_xf = -1;
  };
  const ColumnStyle& StyleOf(int col, int xf) {
    if (xf < 0) xf = kDefaultXF;
    return col >= 1 && col <= kColCount ? StyleInSheet(col, xf) : ReadStyle(col, xf);
  }
  // StyleOf a column of the sheet (1 to kColCount) and an XF (0 or more).
  const ColumnStyle& StyleInSheet(int col, int xf) {
    const ColumnStyle& column = columns_[static_cast<size_t>(col)];
    return column.xf == xf ? column : ReadStyle(col, xf);
  }
  const ColumnStyle& ReadStyle(int col, int xf);
  // Whether `text`, the text the streamed sheet stored last, in the XF
  // `column` (the style of `col`, 1 to kColCount) has now, was fed to that
  // column in the same XF before; remembers it otherwise.
  bool FedBefore(const ColumnStyle& column, int col, std::string_view text) {
    const uint32_t id = streamed_->LastTextId();
    // kNoText is past any table's end.
    if (id < fed_.size() && fed_[id] == col && column.remembered_xf == column.xf) return true;
    if (id != model::StreamedCells::kNoText) Remember(col, id, text);
    return false;
  }
  void Remember(int col, uint32_t id, std::string_view text);
  static bool IsNumber(const Variant& value) {
    return value.kind() == Variant::Kind::kNumber || value.kind() == Variant::Kind::kDateTime;
  }
  void FeedNumber(int col, double value, const ColumnStyle& column) {
    // Facade columns are 1-based, the fitter's 0-based.
    if (!fitter_.AddCommonNumber(col - 1, value, column.numbers, date1904_)) FeedOtherNumber(col, value, column);
  }
  // FeedNumber of a number the fitter's common road does not take.
  void FeedOtherNumber(int col, double value, const ColumnStyle& column);
  void Feed(int col, const Variant& value, int xf);
  void FeedText(int col, std::string_view text, int xf);
  void FeedStyledText(int col, std::string_view text, const ColumnStyle& column);
  void Hold(int row, int col, const Variant& value);
  void Release() {
    if (held_) FeedHeld();
  }
  void FeedHeld();

  text::CellTextTarget& inner_;
  model::CellDisplayStyles& styles_;
  model::ColumnFitter& fitter_;
  StreamedSheetWriter* streamed_;
  bool date1904_;
  std::optional<Held> held_;
  // By shared string id: the column (1-based) that was fed the text in its
  // remembered XF; 0 for none. Bounded: texts of later ids are fed each time.
  std::vector<uint16_t> fed_;
  std::vector<ColumnStyle> columns_;  // by column, from 1
};

}  // namespace xls::facade
