/*
 * Fits column widths and row heights by one shared walk over the cells. ForEachCell passes each
 * cell's value and display style to a visitor. The visitor of AutofitColumns feeds a ColumnFitter,
 * and that of AutofitRows keeps the tallest height per row. Both collect first and change the
 * sheet only after the walk. Row fitting reads the current column widths to count wrapped lines,
 * so when both are wanted, columns must be fitted before rows.
 */
#include "xls/model/sheet_autofit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "xls/biff/records.h"
#include "xls/biff/row_record.h"
#include "xls/model/cell_display_styles.h"
#include "xls/model/merged_cells.h"
#include "xls/model/text_width.h"
#include "xls/model/work_sheet.h"

namespace xls::model {
namespace {

// The tallest row a sheet holds: 409.5 points.
constexpr int kMaxRowHeight = 8190;

// Whether (row, col) lies in a merged range wider (across) or taller (down) than one cell.
bool InSpanningMerge(const std::vector<biff::CellRange>& merged, int row, int col, bool across) {
  // A merge in the other direction does not end the search. B2:D2 spans columns only, so its cells
  // are left out of a column fit but still count for row heights.
  for (const biff::CellRange& range : merged) {
    if (row < range.top || row > range.bottom || col < range.left || col > range.right) continue;
    if (across ? range.right > range.left : range.bottom > range.top) return true;
  }
  return false;
}

bool IsText(const Variant& value) { return value.kind() == Variant::Kind::kText; }

// Calls `visit(row, col, value, style)` for every cell of rows first..last
// whose column lies in first_col..last_col.
template <typename Visit>
void ForEachCell(WorkSheet& sheet, CellDisplayStyles& styles, int first_row, int last_row, int first_col,
                 int last_col, Visit visit) {
  CellList& cells = sheet.cells().cell_list();
  // Clamping to the rows the cell list holds keeps a request up to kMaxRow cheap. With an empty
  // list end_row is -1 and nothing is visited.
  const int end_row = std::min(last_row, cells.Count() - 1);
  for (int row = std::max(first_row, 0); row <= end_row; ++row) {
    CellRecordList& records = cells.Items(row);
    for (int i = 0; i < records.Count(); ++i) {
      const int col = records[i].Column();
      if (col < first_col || col > last_col) continue;
      const CellValue cell = cells.GetValueX2(row, col);
      visit(row, col, cell.value, styles.Of(cell.xf));
    }
  }
}

}  // namespace

// An 11-point font (220) gives 280.5, which lround takes to 281.
int LineHeight(int font_size20) { return static_cast<int>(std::lround(font_size20 * 255.0 / 200.0)); }

void AutofitColumns(WorkSheet& sheet, CellDisplayStyles& styles, int first, int last,
                    const ColumnAutofitOptions& options) {
  const std::vector<biff::CellRange> merged = ReadMergedRanges(sheet.ranges());
  ColumnFitter fitter(styles.DefaultFontSize20(), options.limits);
  ForEachCell(sheet, styles, 0, kMaxRow, first, last,
              [&](int row, int col, const Variant& value, const CellDisplayStyle& style) {
                if (options.ignore_strings && IsText(value)) return;
                if (!merged.empty() && InSpanningMerge(merged, row, col, true)) return;
                fitter.AddValue(col, value, style.number_format, style.font_size20, style.bold, styles.Date1904());
              });
  for (const auto& [column, width] : fitter.Widths()) sheet.SetColWidth(column, width);
}

void AutofitRows(WorkSheet& sheet, CellDisplayStyles& styles, int first, int last, const RowAutofitOptions& options) {
  const std::vector<biff::CellRange> merged = ReadMergedRanges(sheet.ranges());
  const double digit_widths_per_unit = 1.0 / 256.0;
  std::vector<int> heights;  // by row - first; 0: no cell
  ForEachCell(sheet, styles, first, last, 0, kMaxCol,
              [&](int row, int col, const Variant& value, const CellDisplayStyle& style) {
                if (!merged.empty() && InSpanningMerge(merged, row, col, false)) return;
                int lines = 1;
                if (style.wrap && IsText(value)) {
                  // A 20-point cell over a 10-point default has scale 2. In a column of width 2560
                  // that leaves (10 - 1) / 2 = 4.5 digits of room. The floor of one digit before
                  // scaling keeps the room positive in very narrow columns.
                  const double scale = style.font_size20 / static_cast<double>(styles.DefaultFontSize20()) *
                                       (style.bold ? kBoldWidening : 1.0);
                  // The text runs in the column less the room beside it, in digits of the cell's font.
                  const double room = std::max(1.0, sheet.GetColWidth(col) * digit_widths_per_unit - 1) / scale;
                  lines = WrappedLineCount(value.AsText(), room);
                }
                const auto index = static_cast<size_t>(row - first);
                // The vector grows only as far as the last row with a counted cell, and rows
                // skipped on the way get 0.
                if (heights.size() <= index) heights.resize(index + 1, 0);
                const double height = static_cast<double>(lines) * LineHeight(style.font_size20) * options.adjustment;
                heights[index] = std::max(heights[index], static_cast<int>(std::lround(height)));
              });
  RowRecordList& rows = sheet.cells().row_list();
  for (size_t i = 0; i < heights.size(); ++i) {
    // Zero also covers a row whose cells all lie in merges spanning several rows, so such a row
    // keeps its height.
    if (heights[i] == 0) continue;
    const int row = first + static_cast<int>(i);
    const biff::RowRecord* existing = rows.Find(row);
    if (!options.fit_manual_rows && existing != nullptr && !existing->IsAutoHeight()) continue;
    rows.AddRow(row);
    biff::RowRecord& record = rows.Items(row);
    // Forty lines of 255 make 10200, which is cut to 8190. The clamp comes before the cast because
    // a larger height could wrap in 16 bits.
    record.SetHeight(static_cast<uint16_t>(std::clamp(heights[i], 1, kMaxRowHeight)));
    if (options.keep_height_automatic) {
      record.AutoHeight();
    } else {
      record.ManualHeight();
    }
  }
}

}  // namespace xls::model
