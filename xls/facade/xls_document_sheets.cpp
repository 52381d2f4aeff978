// Sheet operations beyond the export road: clearing and deleting sheets.
#include <string>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/facade/active_sheet_checks.h"
#include "xls/facade/xls_document.h"
#include "xls/model/work_sheet.h"

namespace xls::facade {

void XlsDocument::ClearSheet() {
  checks::Worksheet(ActiveWorkSheet());
  LoadedWorkbook().ClearSheet(active_sheet_ - 1);
  MarkModified();
}

void XlsDocument::DeleteSheet(int sheet) {
  Workbook& workbook = LoadedWorkbook();
  if (sheet < 1 || sheet > workbook.SheetCount()) {
    throw XlsError(checks::SheetRange(sheet, 1, workbook.SheetCount()));
  }
  workbook.DeleteSheet(sheet - 1);
  // The facade's sheet follows its sheet; a deleted active sheet gives way
  // to the one now at its place (or the new last one).
  if (active_sheet_ > sheet) --active_sheet_;
  if (active_sheet_ > workbook.SheetCount()) active_sheet_ = workbook.SheetCount();
  MarkModified();
}

}  // namespace xls::facade
