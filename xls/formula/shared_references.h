#pragma once
// Turns the expression of a shared formula into the one a single cell of it
// would carry on its own: relative offsets (tRefN, tAreaN) become the row and
// column numbers they point at from that cell (tRef, tArea, with the same
// relative/absolute flags and token class), so that the cell's references can
// then move like any ordinary formula's when rows or columns change.

#include <cstddef>
#include <cstdint>
#include <span>

#include "xls/formula/formula_context.h"

namespace xls::formula {

// Rewrites the first `rpn_size` bytes of `tokens` in place for the cell at
// `cell` (the array keeps its length). Offsets wrap around the sheet as the
// shared formula's text does. A damaged array fails with "Error reading
// Excel records. File invalid" before anything changes.
void ResolveSharedReferences(std::span<uint8_t> tokens, size_t rpn_size, CellPosition cell);

}  // namespace xls::formula
