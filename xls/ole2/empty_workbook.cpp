/*
 * Hands out the embedded template array and its separately stored length as one read-only span,
 * copying nothing.
 */
#include "xls/ole2/empty_workbook.h"

#include <cstddef>

namespace xls::resources {
extern const unsigned char kEmptyWorkbook[];
extern const std::size_t kEmptyWorkbookSize;
}  // namespace xls::resources

namespace xls::ole2 {

std::span<const uint8_t> EmptyWorkbookBytes() {
  return {xls::resources::kEmptyWorkbook, xls::resources::kEmptyWorkbookSize};
}

}  // namespace xls::ole2
