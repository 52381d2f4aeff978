// The auto-filter of the active sheet: a hidden built-in name local to the
// sheet holds the filtered block, AUTOFILTERINFO counts its drop-downs.
#include <optional>

#include "xls/biff/name_record.h"
#include "xls/facade/api_checks.h"
#include "xls/facade/xls_document.h"
#include "xls/model/work_sheet.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {

namespace {

// Keeps a sheet's filter in two places that must agree: a built-in name in the workbook globals
// gives the block, and a record in the worksheet gives the drop-down count. Setting writes both;
// the queries report a filter only when both are found, so a name left behind by removal does not
// count as one. The name is looked up by the 1-based active sheet number, while areas hold 0-based
// rows and columns.
constexpr uint8_t kFilterName = biff::NameRecord::kFilterDatabase;

}  // namespace

void XlsDocument::SetAutoFilter(int first_row, int first_col, int last_row, int last_col) {
  checks::Block(CellRange{first_col, first_row, last_col, last_row});
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) throw XlsError(std::string(messages::kNotAWorksheet));
  model::WorkbookGlobals& globals = LoadedWorkbook().Globals();
  biff::NameArea area;
  // The extern sheet lookup takes the 0-based sheet, unlike the name lookup below. Rows and
  // columns drop by one too, so row 65536 becomes 65535 and still fits 16 bits.
  area.extern_sheet = static_cast<uint16_t>(globals.LocalExternSheet(active_sheet_ - 1));
  area.first_row = static_cast<uint16_t>(first_row - 1);
  area.last_row = static_cast<uint16_t>(last_row - 1);
  area.first_col = static_cast<uint16_t>(first_col - 1);
  area.last_col = static_cast<uint16_t>(last_col - 1);
  const int name = globals.FindBuiltInName(kFilterName, active_sheet_);
  // Reusing a name that is already there, even one left by a removal, keeps its position and
  // avoids a duplicate.
  if (name >= 0) {
    globals.SetNameArea(name, area);
  } else {
    globals.AddName(biff::NameRecord::Create(biff::NameRecord::kHidden | biff::NameRecord::kBuiltIn, "", kFilterName,
                                             static_cast<uint16_t>(active_sheet_), area));
  }
  // Conditions of an earlier filter belong to its columns: start afresh.
  sheet->RemoveAutoFilterRecords();
  // One drop-down per column, both ends included: columns 2 to 4 give 3.
  sheet->SetAutoFilterInfo(last_col - first_col + 1);
  MarkModified();
}

void XlsDocument::RemoveAutoFilter() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr || !sheet->HasAutoFilterInfo()) return;
  sheet->RemoveAutoFilterRecords();
  // Formulas refer to names by position, so only a last name can go; an
  // earlier one stays, hidden and unused.
  model::WorkbookGlobals& globals = LoadedWorkbook().Globals();
  const int name = globals.FindBuiltInName(kFilterName, active_sheet_);
  if (name >= 0 && name == globals.NameCount() - 1) globals.DeleteLastName();
  MarkModified();
}

bool XlsDocument::HasAutoFilter() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  return sheet != nullptr && sheet->HasAutoFilterInfo() &&
         LoadedWorkbook().Globals().FindBuiltInName(kFilterName, active_sheet_) >= 0;
}

bool XlsDocument::HasAutoFilter(int row, int col) {
  checks::Row(row);
  checks::Col(col);
  if (!HasAutoFilter()) return false;
  const CellRange range = GetAutoFilterRange();
  // Only the block's top row matches: for rows 3 to 20, row 4 gives false.
  return row == range.top && col >= range.left && col <= range.right;
}

CellRange XlsDocument::GetAutoFilterRange() {
  if (!HasAutoFilter()) throw XlsError(std::string(messages::kNoAutoFilter));
  model::WorkbookGlobals& globals = LoadedWorkbook().Globals();
  const std::optional<biff::NameArea> area =
      globals.Name(globals.FindBuiltInName(kFilterName, active_sheet_)).Area();
  if (!area) throw XlsError(std::string(messages::kNoAutoFilter));
  return CellRange{area->first_col + 1, area->first_row + 1, area->last_col + 1, area->last_row + 1};
}

}  // namespace xls::facade
