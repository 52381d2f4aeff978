#pragma once
// Argument checks shared by the facade's operations: 1-based rows, columns
// and list indexes, refused with the engine's fixed messages.

#include <string>

#include "xls/common/limits.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::facade::checks {

inline void Row(int row) {
  if (row < 1 || row > kRowCount) throw XlsError(messages::Format(messages::kInvalidRow, row - 1LL));
}

inline void Col(int col) {
  if (col < 1 || col > kColCount) throw XlsError(messages::Format(messages::kInvalidColumn, col - 1LL));
}

// Fails unless 1 <= index <= count.
inline void Index(int index, int count, const char* property) {
  if (index < 1 || index > count) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange,
                                    {std::to_string(index), property, "1", std::to_string(count)}));
  }
}

// Fails unless 1 <= sheet <= count.
inline void Sheet(int sheet, int count) {
  if (sheet < 1 || sheet > count) {
    throw XlsError(messages::Format(messages::kInvalidSheetNumber,
                                    {std::to_string(sheet), "1", std::to_string(count)}));
  }
}

// A 1-based block with its corners in order.
template <typename Range>
void Block(const Range& range) {
  Row(range.top);
  Row(range.bottom);
  Col(range.left);
  Col(range.right);
  if (range.top > range.bottom || range.left > range.right) {
    throw XlsError(std::string(messages::kInvalidCellRange));
  }
}

}  // namespace xls::facade::checks
