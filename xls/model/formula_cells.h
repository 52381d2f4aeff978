#pragma once
// Formula cells as text: the text of a FORMULA cell's expression (a shared
// or array formula's through its SHRFMLA or ARRAY record) and new FORMULA
// cells compiled from text.

#include <string>
#include <string_view>

namespace xls::model {

class WorkSheet;
class WorkbookGlobals;

// "=SUM(B1:B3)" for the formula at (row, col) of `sheet` (0-based numbers,
// `sheet_index` its place in the workbook); empty when the cell is no formula.
// A damaged expression fails with "Error reading Excel records. File invalid".
std::string CellFormulaText(WorkSheet& sheet, WorkbookGlobals& globals, int sheet_index, int row, int col);

// Compiles `text` (with or without "=") and stores it as a new FORMULA cell
// at (row, col); `xf` -1 keeps the cell's XF (or the position's default).
// Text that does not compile fails with "Invalid formula: "%s"" and changes
// nothing; so does a position outside the sheet ("Invalid Row (%d)" / "Invalid Column (%d)").
void SetCellFormula(WorkSheet& sheet, WorkbookGlobals& globals, int sheet_index, int row, int col,
                    std::string_view text, int xf);

}  // namespace xls::model
