#pragma once
// Auto-fit of a worksheet's columns and rows to what their cells show.
//
// Columns: each column of the range takes the width of the widest text its
// cells show (numbers and date-times through their number formats, wide
// characters counted double, each cell's font size and weight taken into
// account), within the limits of ColumnFitLimits. A column without a cell
// that shows something keeps its width. Cells of a merged range that spans
// several columns do not count.
//
// Rows: each row of the range that holds cells takes the height of its
// tallest cell: one line of the cell's font, or as many lines as a wrapping
// cell's text needs in its column (its line feeds, and the breaks of lines
// wider than the column). Cells of a merged range that spans several rows
// do not count. Empty rows keep their height.

#include "xls/model/column_fitter.h"

namespace xls::model {

class CellDisplayStyles;
class WorkSheet;

struct ColumnAutofitOptions {
  ColumnFitLimits limits;
  // Only numbers, date-times, Booleans and errors count: texts may run
  // into their neighbours.
  bool ignore_strings = false;
};

struct RowAutofitOptions {
  // Rows whose height was set by hand are fitted too.
  bool fit_manual_rows = true;
  // A fitted row stays marked as automatic, so a program that opens the file
  // may fit it again with its own fonts; else it is marked as set by hand.
  bool keep_height_automatic = true;
  // Multiplies each fitted height: 1.1 fits 10% taller.
  double adjustment = 1;
};

// Columns first..last (0-based, inclusive, within the sheet).
void AutofitColumns(WorkSheet& sheet, CellDisplayStyles& styles, int first, int last,
                    const ColumnAutofitOptions& options);

// Rows first..last (0-based, inclusive, within the sheet).
void AutofitRows(WorkSheet& sheet, CellDisplayStyles& styles, int first, int last, const RowAutofitOptions& options);

// Height in twips of one line of a font of `font_size20` (1/20 point): the
// 10-point default font gives the 255 of a standard row.
int LineHeight(int font_size20);

}  // namespace xls::model
