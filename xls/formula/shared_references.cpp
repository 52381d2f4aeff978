#include "xls/formula/shared_references.h"

#include <vector>

#include "xls/common/little_endian.h"
#include "xls/common/xls_error.h"
#include "xls/formula/ptg.h"
#include "xls/formula/reference_shift.h"

namespace xls::formula {

namespace {

constexpr int kLastRow = 0xFFFF;
constexpr int kLastCol = 0xFF;

// One row field at `r` and its column field at `c`, made absolute for `cell`.
void ResolvePart(std::span<uint8_t> t, size_t r, size_t c, CellPosition cell) {
  const uint16_t field = GetU16(t.data() + c);
  if ((field & kRowRelative) != 0) {
    const int row = (cell.row + static_cast<int16_t>(GetU16(t.data() + r))) & kLastRow;
    PutU16(t.data() + r, static_cast<uint16_t>(row));
  }
  if ((field & kColRelative) != 0) {
    const int col = (cell.col + static_cast<int8_t>(field & kColMask)) & kLastCol;
    PutU16(t.data() + c, static_cast<uint16_t>((field & ~kColMask) | col));
  }
}

}  // namespace

void ResolveSharedReferences(std::span<uint8_t> tokens, size_t rpn_size, CellPosition cell) {
  // Every token's place first: a damaged array changes nothing.
  std::vector<size_t> offsets;
  if (rpn_size > tokens.size()) ThrowFileInvalid();
  for (size_t at = 0; at < rpn_size; at += TokenLength(tokens.first(rpn_size), at)) offsets.push_back(at);
  for (size_t at : offsets) {
    const uint8_t id = tokens[at];
    if (id < kPtgArray) continue;
    const uint8_t token_class = static_cast<uint8_t>(id - BaseId(id));
    switch (BaseId(id)) {
      case kPtgRefN:
        ResolvePart(tokens, at + 1, at + 3, cell);
        tokens[at] = static_cast<uint8_t>(kPtgRef + token_class);
        break;
      case kPtgAreaN:
        ResolvePart(tokens, at + 1, at + 5, cell);
        ResolvePart(tokens, at + 3, at + 7, cell);
        tokens[at] = static_cast<uint8_t>(kPtgArea + token_class);
        break;
      case kPtgMemAreaN:
      case kPtgMemNoMemN:
        // Same layout (id, size of the sub-expression): a sub-expression
        // without a precomputed area, as ordinary formulas write it.
        tokens[at] = static_cast<uint8_t>(kPtgMemFunc + token_class);
        break;
      default: break;
    }
  }
}

}  // namespace xls::formula
