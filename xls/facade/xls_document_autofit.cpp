// Auto-fit of rows and columns to what their cells show (model/sheet_autofit.h).
#include <algorithm>
#include <cstdio>
#include <string>

#include "xls/facade/active_sheet_checks.h"
#include "xls/facade/xls_document.h"
#include "xls/model/cell_display_styles.h"
#include "xls/model/sheet_autofit.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {
namespace {

// The range test is negated as a whole so that NaN, for which both comparisons are false, is
// refused too; 0.1 and 10 themselves pass.
void CheckAdjustment(double adjustment) {
  if (!(adjustment >= 0.1 && adjustment <= 10)) {
    // %g gives six significant digits at most, so even the largest double (1.79769e+308) fits in
    // the 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%g", adjustment);
    throw XlsError(messages::Format(messages::kAutofitAdjustment, {text}));
  }
}

}  // namespace

// Every argument is checked before the fit starts, so a refused call leaves the row heights and
// the modified flag as they were.
void XlsDocument::AutofitRow(int row1, int row2, bool fit_manual_rows, bool keep_height_automatic,
                             double adjustment) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  checks::Row(row1);
  checks::Row(row2);
  CheckAdjustment(adjustment);
  model::CellDisplayStyles styles(LoadedWorkbook().Globals());
  model::RowAutofitOptions options;
  options.fit_manual_rows = fit_manual_rows;
  options.keep_height_automatic = keep_height_automatic;
  options.adjustment = adjustment;
  // The model counts rows from 0 and takes them in ascending order: bounds 5 and 2 become 1 and 4.
  model::AutofitRows(sheet, styles, std::min(row1, row2) - 1, std::max(row1, row2) - 1, options);
  MarkModified();
}

void XlsDocument::AutofitCol(int col1, int col2, bool ignore_strings, double adjustment) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  checks::Col(col1);
  checks::Col(col2);
  CheckAdjustment(adjustment);
  model::CellDisplayStyles styles(LoadedWorkbook().Globals());
  model::ColumnAutofitOptions options;
  options.ignore_strings = ignore_strings;
  // Unlike the row options, the column options keep the adjustment inside their limits member.
  options.limits.adjustment = adjustment;
  model::AutofitColumns(sheet, styles, std::min(col1, col2) - 1, std::max(col1, col2) - 1, options);
  MarkModified();
}

void XlsDocument::AutofitRowsOnWorkbook(double adjustment) {
  Workbook& workbook = LoadedWorkbook();
  CheckAdjustment(adjustment);
  // One styles object, built from the workbook's globals, serves every sheet in the loop.
  model::CellDisplayStyles styles(workbook.Globals());
  model::RowAutofitOptions options;
  options.fit_manual_rows = false;
  options.adjustment = adjustment;
  for (int i = 0; i < workbook.SheetCount(); ++i) {
    // AsWorkSheet gives null for other kinds of sheet, which are skipped.
    if (model::WorkSheet* sheet = workbook.Sheets(i).AsWorkSheet()) {
      model::AutofitRows(*sheet, styles, 0, kMaxRow, options);
    }
  }
  MarkModified();
}

}  // namespace xls::facade
