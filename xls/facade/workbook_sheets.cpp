// Workbook::DeleteSheet and Workbook::ClearSheet.
#include <algorithm>
#include <string>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/facade/workbook.h"
#include "xls/model/sheet.h"
#include "xls/model/work_sheet.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {

void Workbook::DeleteSheet(int index) {
  if (globals_->SheetCount() != SheetCount()) ThrowFileInvalid();
  const bool was_active = globals_->ActiveSheet() == index;
  globals_->DeleteSheet(index);  // checks everything before it changes anything
  sheets_.erase(sheets_.begin() + index);

  // The workbook opens on one visible, selected sheet. When the active tab
  // went, or now names a hidden sheet, the nearest visible sheet after it
  // (else before it) takes its place and becomes the only selected one;
  // otherwise the tabs stay as they were.
  using Visibility = model::WorkbookGlobals::SheetVisibility;
  int active = std::min(globals_->ActiveSheet(), SheetCount() - 1);
  const bool hidden = globals_->GetSheetVisible(active) != Visibility::Visible;
  if (!was_active && !hidden) return;
  for (int distance = 1; hidden && distance < SheetCount(); ++distance) {
    if (active + distance < SheetCount() && globals_->GetSheetVisible(active + distance) == Visibility::Visible) {
      active += distance;
      break;
    }
    if (active - distance >= 0 && globals_->GetSheetVisible(active - distance) == Visibility::Visible) {
      active -= distance;
      break;
    }
  }
  for (auto& sheet : sheets_) sheet->SetSelected(false);
  globals_->SetActiveSheet(active);
  sheets_[static_cast<size_t>(active)]->SetSelected(true);
}

void Workbook::ClearSheet(int index) {
  if (index < 0 || index >= SheetCount()) {
    throw XlsError(messages::Format(messages::kInvalidSheetNumber,
                                    {std::to_string(index + 1), "1", std::to_string(SheetCount())}));
  }
  model::WorkSheet* sheet = sheets_[static_cast<size_t>(index)]->AsWorkSheet();
  if (sheet == nullptr) throw XlsError(std::string(messages::kNotAWorksheet));
  sheet->ClearContents();
}

}  // namespace xls::facade
