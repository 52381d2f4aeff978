// Defined names of the workbook: read, add, and move the block a name stands for.
#include <optional>

#include "xls/biff/name_record.h"
#include "xls/facade/api_checks.h"
#include "xls/facade/xls_document.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {

namespace {

// Reads, moves and adds the defined names of the workbook, addressed by a 1-based index. A name
// may or may not stand for a block of cells: the getters of its edges answer -1 when it does not,
// while the setters go through RequireArea and throw. A setter fetches a copy of the block,
// changes one edge and stores the whole block again with SetNameArea. AddRange checks everything
// first and then creates a name with its block.
biff::NameRecord& NameAt(model::WorkbookGlobals& globals, int index) {
  checks::Index(index, globals.NameCount(), "Range");
  return globals.Name(index - 1);
}

// The name's block, or -1 for the getters when it stands for something else.
int AreaField(model::WorkbookGlobals& globals, int index, uint16_t biff::NameArea::*field) {
  const std::optional<biff::NameArea> area = NameAt(globals, index).Area();
  // Edges are stored from 0 and returned from 1, so a real edge is at least 1 and cannot be
  // mistaken for -1.
  return area ? (*area).*field + 1 : -1;
}

// Returns a copy, so a change to it reaches the name only through SetNameArea.
biff::NameArea RequireArea(model::WorkbookGlobals& globals, int index) {
  const biff::NameRecord& record = NameAt(globals, index);
  const std::optional<biff::NameArea> area = record.Area();
  if (!area) throw XlsError(messages::Format(messages::kNameIsNotRange, {record.Name()}));
  return *area;
}

}  // namespace

int XlsDocument::RangeCount() { return LoadedWorkbook().Globals().NameCount(); }

// Needs no block, so it also works for names whose edge getters give -1.
std::string XlsDocument::GetRangeName(int index) { return NameAt(LoadedWorkbook().Globals(), index).Name(); }

int XlsDocument::GetRangeR1(int index) {
  return AreaField(LoadedWorkbook().Globals(), index, &biff::NameArea::first_row);
}
int XlsDocument::GetRangeR2(int index) {
  return AreaField(LoadedWorkbook().Globals(), index, &biff::NameArea::last_row);
}
int XlsDocument::GetRangeC1(int index) {
  return AreaField(LoadedWorkbook().Globals(), index, &biff::NameArea::first_col);
}
int XlsDocument::GetRangeC2(int index) {
  return AreaField(LoadedWorkbook().Globals(), index, &biff::NameArea::last_col);
}

void XlsDocument::SetRangeR1(int index, int value) {
  model::WorkbookGlobals& globals = LoadedWorkbook().Globals();
  biff::NameArea area = RequireArea(globals, index);
  // Checked after the name itself, so a name without a block is reported ahead of a bad row.
  checks::Row(value);
  // Row 1 is stored as 0; the check above has to come before the narrowing cast.
  area.first_row = static_cast<uint16_t>(value - 1);
  globals.SetNameArea(index - 1, area);
  MarkModified();
}
void XlsDocument::SetRangeR2(int index, int value) {
  model::WorkbookGlobals& globals = LoadedWorkbook().Globals();
  biff::NameArea area = RequireArea(globals, index);
  checks::Row(value);
  area.last_row = static_cast<uint16_t>(value - 1);
  // Writes all four edges and the sheet reference back; only last_row differs from what was read.
  globals.SetNameArea(index - 1, area);
  MarkModified();
}
void XlsDocument::SetRangeC1(int index, int value) {
  model::WorkbookGlobals& globals = LoadedWorkbook().Globals();
  biff::NameArea area = RequireArea(globals, index);
  // The column edges go through the column check, not the row check used for R1 and R2.
  checks::Col(value);
  area.first_col = static_cast<uint16_t>(value - 1);
  globals.SetNameArea(index - 1, area);
  MarkModified();
}
void XlsDocument::SetRangeC2(int index, int value) {
  model::WorkbookGlobals& globals = LoadedWorkbook().Globals();
  biff::NameArea area = RequireArea(globals, index);
  checks::Col(value);
  area.last_col = static_cast<uint16_t>(value - 1);
  globals.SetNameArea(index - 1, area);
  MarkModified();
}

int XlsDocument::GetRangeSheet(int index) {
  model::WorkbookGlobals& globals = LoadedWorkbook().Globals();
  const std::optional<biff::NameArea> area = NameAt(globals, index).Area();
  if (!area) return -1;
  // The block holds an index into the workbook's sheet references, not a sheet number, so it has
  // to be translated first.
  const int sheet = globals.ExternSheetToSheet(area->extern_sheet);
  // A reference that leads to no sheet of the workbook gives -1, the same answer as a name without
  // a block; sheet 0 becomes 1.
  return sheet < 0 ? -1 : sheet + 1;
}

void XlsDocument::AddRange(const std::string& name, int r1, int c1, int r2, int c2, int sheet) {
  model::WorkbookGlobals& globals = LoadedWorkbook().Globals();
  if (!model::WorkbookGlobals::IsValidRangeName(name)) {
    throw XlsError(messages::Format(messages::kInvalidRangeName, {name}));
  }
  // A position of 0 or more means the name is taken.
  if (globals.FindName(name, 0) >= 0) throw XlsError(messages::Format(messages::kRangeNameExists, {name}));
  // CellRange lists left, top, right, bottom, so the columns come before the rows here, unlike in
  // the parameter list.
  checks::Block(CellRange{c1, r1, c2, r2});
  checks::Sheet(sheet, globals.SheetCount());
  biff::NameArea area;
  // Reached only after the name, block and sheet have passed their checks, so a refused call adds
  // nothing.
  area.extern_sheet = static_cast<uint16_t>(globals.LocalExternSheet(sheet - 1));
  area.first_row = static_cast<uint16_t>(r1 - 1);
  area.last_row = static_cast<uint16_t>(r2 - 1);
  area.first_col = static_cast<uint16_t>(c1 - 1);
  area.last_col = static_cast<uint16_t>(c2 - 1);
  globals.AddName(biff::NameRecord::Create(0, name, 0, 0, area));
  MarkModified();
}

}  // namespace xls::facade
