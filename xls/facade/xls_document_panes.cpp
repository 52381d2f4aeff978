// Frozen and split panes of the active sheet.
#include "xls/facade/active_sheet_checks.h"
#include "xls/facade/xls_document.h"

namespace xls::facade {

// Freezes or splits the active sheet's window and reads both states back. The setters demand a
// worksheet and check their values before changing it; the getters zero their outputs first, so
// without a worksheet they report 0 and 0.
void XlsDocument::FreezePanes(int rows, int cols) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  // The first scrolling cell must be on the sheet.
  checks::Row(rows + 1);
  // Freezing 2 columns needs column 3 to exist, while 0 checks column 1 and so passes as no frozen
  // columns.
  checks::Col(cols + 1);
  sheet.FreezePanes(rows, cols);
  MarkModified();
}

void XlsDocument::GetFrozenPanes(int& rows, int& cols) {
  rows = 0;
  cols = 0;
  if (model::WorkSheet* sheet = ActiveWorkSheet()) sheet->GetFrozenPanes(rows, cols);
}

void XlsDocument::SplitWindow(int x_offset, int y_offset) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  // Each offset has to fit an unsigned 16-bit value.
  if (x_offset < 0 || x_offset > 0xFFFF) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange, {std::to_string(x_offset), "SplitWindow", "0", "65535"}));
  }
  if (y_offset < 0 || y_offset > 0xFFFF) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange, {std::to_string(y_offset), "SplitWindow", "0", "65535"}));
  }
  sheet.SplitWindow(x_offset, y_offset);
  MarkModified();
}

void XlsDocument::GetSplitWindow(int& x_offset, int& y_offset) {
  x_offset = 0;
  y_offset = 0;
  if (model::WorkSheet* sheet = ActiveWorkSheet()) sheet->GetSplitWindow(x_offset, y_offset);
}

}  // namespace xls::facade
