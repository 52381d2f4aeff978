#pragma once
// Before rows or columns of a worksheet move, its shared formulas become
// ordinary ones: each cell of a SHRFMLA range gets its own expression with
// the row and column numbers its relative offsets point at, and the SHRFMLA
// record goes. A shared formula keeps offsets from each cell, so a row or
// column inserted or deleted between a cell and what it points at would
// otherwise make the moved cells point elsewhere; its absolute parts and its
// range's first cell would not move either.

namespace xls::model {

class WorkSheet;

// Cached results, XF and options stay (the shared flag cleared). Checks every
// expression first: a damaged one fails with "Error reading Excel records.
// File invalid" and changes nothing.
void UnshareFormulas(WorkSheet& sheet);

}  // namespace xls::model
