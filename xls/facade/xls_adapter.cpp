/*
 * Hands out documents bound to this adapter, passing its overwrite permission along.
 */
#include "xls/facade/xls_adapter.h"

#include "xls/facade/xls_document.h"

namespace xls::facade {

std::unique_ptr<SpreadsheetDocument> XlsAdapter::GetWorkbook() {
  return std::make_unique<XlsDocument>(this, allow_overwriting_files);
}

}  // namespace xls::facade
