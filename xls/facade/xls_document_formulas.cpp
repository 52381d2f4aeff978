// Formula cells of the facade: their text, and new formulas from text.
#include "xls/common/limits.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"
#include "xls/model/formula_cells.h"
#include "xls/model/sheet.h"
#include "xls/model/work_sheet.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {

namespace {

// Reads and sets the formula text of cells on the active sheet. CheckCell takes 1-based
// coordinates, and the methods hand the model 0-based ones.
void CheckCell(int row, int col) {
  if (row < 1 || row > kRowCount) throw XlsError(messages::Format(messages::kInvalidRow, row - 1LL));
  if (col < 1 || col > kColCount) throw XlsError(messages::Format(messages::kInvalidColumn, col - 1LL));
}

}  // namespace

std::string XlsDocument::GetCellFormula(int row, int col) {
  CheckCell(row, col);
  model::WorkSheet* sheet = ActiveWorkSheet();
  // The cell was checked first, so a bad coordinate throws even when there is no worksheet.
  if (sheet == nullptr) return std::string();
  return model::CellFormulaText(*sheet, workbook_->Globals(), active_sheet_ - 1, row - 1, col - 1);
}

void XlsDocument::SetCellFormula(int row, int col, const std::string& formula) {
  // Shares the path of SetCellFormulaX, with -1 in place of an XF index.
  SetCellFormulaX(row, col, formula, -1);
}

void XlsDocument::SetCellFormulaX(int row, int col, const std::string& formula, int xf) {
  CheckCell(row, col);
  model::WorkSheet* sheet = RequireWorkSheet();
  model::SetCellFormula(*sheet, workbook_->Globals(), active_sheet_ - 1, row - 1, col - 1, formula, xf);
  // Not reached when the model throws, so a refused formula does not mark the document.
  MarkModified();
}

}  // namespace xls::facade
