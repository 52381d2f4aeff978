#pragma once
// Column widths fitted to the texts their cells show, computed one cell at a
// time: feed each cell's displayed text (or its value and number format)
// with its font size as it goes past, then read back the COLINFO widths. It
// keeps one number per column, so a writer that streams its rows can fit
// the columns without a second pass over them. Not thread-safe: feed it
// from one thread at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xls/common/limits.h"
#include "xls/common/variant.h"

namespace xls::model {

// The bounds and margins of a fitted width, in widths of the default font's
// digit "0" (the unit of column widths).
struct ColumnFitLimits {
  double min_characters = 2;
  double max_characters = 60;
  // Room beside the text, as a spreadsheet leaves it on both sides of a cell.
  double padding_characters = 1;
  // Multiplies each text's width: 1.1 fits 10% wider.
  double adjustment = 1;
};

class ColumnFitter {
 public:
  // `default_font_size20`: the height, in 1/20 point, of the workbook's
  // default font (FONT 0), whose digit width is the unit of column widths.
  explicit ColumnFitter(int default_font_size20 = 200, ColumnFitLimits limits = {});

  // One cell of `column` (0-based, 0 to kMaxCol) shows `displayed_text` in
  // a font of `font_size20` (1/20 point), bold or not. Its widest line counts.
  // A column outside the sheet fails with "Invalid Column (%d)".
  void AddText(int column, std::string_view displayed_text, int font_size20, bool bold = false);
  // The same for a value shown through `number_format` (see DisplayedText).
  void AddValue(int column, const Variant& value, std::string_view number_format, int font_size20,
                bool bold = false, bool date1904 = false);
  // AddValue of a number or date-time serial.
  void AddNumber(int column, double value, std::string_view number_format, int font_size20, bool bold = false,
                 bool date1904 = false);

  // What AddNumber learns of a number format and a font, found once for the
  // many cells of a column that share them.
  struct NumberStyle {
    bool general = false;   // a whole number shows its digits
    bool by_shape = false;  // a date-time format, bounded for the dates of years 0-9999
    double bound = 0;       // the widest the format can show, in digits of the font
    double scale = 1;       // the font's digit in digits of the default font
  };
  NumberStyle PrepareNumbers(std::string_view number_format, int font_size20, bool bold = false);
  // AddNumber with the style PrepareNumbers gave for `number_format`, `font_size20` and `bold`.
  void AddNumber(int column, double value, const NumberStyle& style, std::string_view number_format, int font_size20,
                 bool bold = false, bool date1904 = false) {
    if (!AddCommonNumber(column, value, style, date1904)) {
      AddNumber(column, value, number_format, font_size20, bold, date1904);
    }
  }
  // That AddNumber's road for the commonest numbers (whole, of a few
  // decimals, dates of a column as wide as their format's widest): false,
  // having done nothing, for any other, which needs AddNumber.
  bool AddCommonNumber(int column, double value, const NumberStyle& style, bool date1904);

  // The fitted width in 1/256 of a character, within the limits; none for a
  // column that got no text with something to show.
  std::optional<int> Width(int column) const;
  // (column, width) of every column that has a width, in column order.
  std::vector<std::pair<int, int>> Widths() const;
  void Clear();

 private:
  // What the fitter learnt of one number format.
  struct FormatFacts {
    std::string format;
    bool general = false;  // empty or "General": a number shows its own digits
    // The widest any value can show, in digits of the cell's font; infinite
    // when the format has no such bound.
    double bound = 0;
    // A date-time format whose widths depend only on DateTimeShapeKey: the
    // width of each key met so far (< 0: not yet), by key.
    bool by_shape = false;
    std::vector<float> shape_widths;
  };
  // Found once per format.
  FormatFacts& FactsOf(std::string_view number_format);
  double Scale(int font_size20, bool bold);
  // The column is as wide as the limits allow already.
  bool AtMaximum(double widest) const;
  // Width in digits of the cell's font of a number shown through `facts`.
  double NumberWidth(double value, FormatFacts& facts, bool date1904);

  // Characters of the widest text so far in each column; < 0: none yet.
  std::vector<double> widest_;
  std::vector<FormatFacts> formats_;
  int default_font_size20_;
  ColumnFitLimits limits_;
  // The last font's scale.
  int scale_font_size20_ = 0;
  bool scale_bold_ = false;
  double scale_ = 1;
};

}  // namespace xls::model
