#pragma once
// Checks shared by the facade's operation groups: 1-based rows and columns,
// and the active sheet as a worksheet for operations that have no meaning
// on other sheet kinds (they fail instead of doing nothing).

#include <string>

#include "xls/common/limits.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/model/work_sheet.h"

namespace xls::facade::checks {

inline void Row(int row) {
  if (row < 1 || row > kRowCount) throw XlsError(messages::Format(messages::kInvalidRow, row - 1LL));
}

inline void Col(int col) {
  if (col < 1 || col > kColCount) throw XlsError(messages::Format(messages::kInvalidColumn, col - 1LL));
}

inline model::WorkSheet& Worksheet(model::WorkSheet* sheet) {
  if (sheet == nullptr) throw XlsError(std::string(messages::kNotAWorksheet));
  return *sheet;
}

inline std::string SheetRange(int number, int low, int high) {
  return messages::Format(messages::kInvalidSheetNumber,
                          {std::to_string(number), std::to_string(low), std::to_string(high)});
}

}  // namespace xls::facade::checks
