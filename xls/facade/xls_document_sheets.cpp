// Sheet operations beyond the export road: clearing and deleting sheets.
#include <string>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/facade/active_sheet_checks.h"
#include "xls/facade/xls_document.h"
#include "xls/model/work_sheet.h"
#include "xls/model/workbook_globals.h"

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

namespace xls::facade {

int XlsDocument::ActiveSheetVisibility() const {
  ActiveSheetObject();
  return static_cast<int>(workbook_->Globals().GetSheetVisible(active_sheet_ - 1));
}

void XlsDocument::SetActiveSheetVisibility(int visibility) {
  ActiveSheetObject();
  if (visibility < 0 || visibility > 2) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange,
                                    {std::to_string(visibility), "ActiveSheetVisibility", "0", "2"}));
  }
  workbook_->Globals().SetSheetVisible(active_sheet_ - 1,
                                       static_cast<model::WorkbookGlobals::SheetVisibility>(visibility));
  MarkModified();
}

std::string XlsDocument::ActiveSheetCodeName() const { return ActiveSheetObject().CodeName(); }

CellValue XlsDocument::GetCellValueX2(int row, int col) { return GetCellValueX(row, col); }

void XlsDocument::AssignCellValueX2(int row, int col, const CellValue& value) {
  checks::Worksheet(ActiveWorkSheet());
  SetCellValueX(row, col, value);
}

int XlsDocument::ColIndex(int row, int col) {
  checks::Col(col);
  const int count = ColIndexCount(row);  // checks the row
  for (int index = 1; index <= count; ++index) {
    if (ColByIndex(row, index) == col) return index;
  }
  return 0;
}

}  // namespace xls::facade
