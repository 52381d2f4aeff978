#pragma once
// Moves the references of a parsed expression when rows or columns of a
// sheet are inserted or deleted: positions at or after the point move by the
// count, areas that span the point grow or shrink, and references into
// deleted rows or columns become their #REF! forms (tRefErr, tAreaErr and
// the 3-D ones, which have the same sizes, so the array keeps its length).
// Also moves a copied formula's relative references.

#include <cstdint>
#include <functional>
#include <span>

namespace xls::formula {

struct ReferenceShift {
  bool rows = true;  // rows, else columns
  int first = 0;     // 0-based first row or column inserted or deleted
  int count = 0;     // > 0 inserted, < 0 deleted
};

// Shifts the references of `tokens` (the first `rpn_size` bytes are
// tokens). Plain references (tRef, tArea, tExp) move when `own_sheet` is
// true; 3-D ones when `targets_sheet(extern sheet index)` says they point at
// the changed sheet. Relative tokens of shared formulas (tRefN, tAreaN) keep
// their offsets. A damaged array fails with "Error reading Excel records.
// File invalid" before anything changes.
void ShiftReferences(std::span<uint8_t> tokens, size_t rpn_size, const ReferenceShift& shift, bool own_sheet,
                     const std::function<bool(int)>& targets_sheet);

// Moves the relative parts of plain references by (rows, cols), as a formula
// copied that far; a part pushed off the sheet becomes #REF!.
void MoveRelativeReferences(std::span<uint8_t> tokens, size_t rpn_size, int rows, int cols);

// Shifts one position; false when it falls into the deleted rows or off the sheet.
bool ShiftPosition(int& position, const ReferenceShift& shift);

// The size in bytes of the token at `at` (id included); fails on an unknown token.
size_t TokenLength(std::span<const uint8_t> tokens, size_t at);

}  // namespace xls::formula
