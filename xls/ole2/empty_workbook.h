#pragma once
// The empty-workbook template (resource "EMPTYWORKBOOK"): the 13,824-byte
// Excel 97-2003 file every new workbook is a copy of. Open it with
// Ole2File over a std::istringstream made from these bytes.

#include <cstdint>
#include <span>

namespace xls::ole2 {

std::span<const uint8_t> EmptyWorkbookBytes();

}  // namespace xls::ole2
