#pragma once
// Inserting and deleting rows or columns of a worksheet: its cells, ROW
// records, column information and merged ranges move, and so do the
// references of every formula that points into the sheet (FORMULA cells and
// their SHRFMLA and ARRAY records on every worksheet, and NAME records). The
// changed sheet's shared formulas first become ordinary ones.
// References into deleted rows or columns become #REF!.

#include <vector>

#include "xls/formula/reference_shift.h"

namespace xls::model {

class WorkSheet;
class WorkbookGlobals;

// `sheets` holds every sheet of the workbook by its index (nullptr for
// sheets that are no worksheets); `sheet` is the index of the one changed.
// Positions and counts are checked first: a first row past the sheet, or
// cells that would be pushed off it, fail with "Invalid Row (%d)" /
// "Invalid Column (%d)" and change nothing.
void ShiftRowsOrCols(WorkbookGlobals& globals, const std::vector<WorkSheet*>& sheets, int sheet,
                     const formula::ReferenceShift& shift);

// Copies the cells of rows (or columns) source..source+count-1 to the ones
// starting at `target`, moving the copied formulas' relative references.
void CopyRowsOrCols(WorkSheet& sheet, bool rows, int source, int count, int target);

}  // namespace xls::model
