#pragma once
// The value record of the cell operations: what the setters take and the
// getters return.

#include <cstdint>

#include "xls/common/variant.h"

namespace xls {

// The XF of a cell that has no format of its own.
inline constexpr int32_t kDefaultXF = 15;

struct CellValue {
  Variant value;
  // Input: -1 = keep the cell's format (or the position's default for a new
  // cell). Output: -1 = there is no cell.
  int32_t xf = -1;
  // Output only: the cell is a FORMULA record.
  bool is_formula = false;
};

}  // namespace xls
