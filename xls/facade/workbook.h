#pragma once
// The in-memory workbook behind the facade: the global records and the list
// of sheets (worksheets; chart sheets and other kinds kept as loaded). It
// reads a whole "Workbook" stream section by section and writes it back with
// every sheet's stream position computed from exact sizes before a byte is
// written. Sheet numbers here are 0-based.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/common/byte_stream.h"

namespace xls::model {
class Sheet;
class WorkbookGlobals;
}  // namespace xls::model

namespace xls::facade {

class Workbook {
 public:
  Workbook();
  // Frees the sheets before the globals they point at.
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  model::WorkbookGlobals& Globals() { return *globals_; }
  const model::WorkbookGlobals& Globals() const { return *globals_; }
  int SheetCount() const { return static_cast<int>(sheets_.size()); }
  // Sheet `index` (0-based, inside the list).
  model::Sheet& Sheets(int index) const { return *sheets_[static_cast<size_t>(index)]; }

  // Reads the workbook stream from its current position: the globals, then
  // one sheet object per sheet BOF, until the globals' sheets are all read.
  // A record outside any section fails with "Error reading Excel records.
  // File invalid"; after a failure the workbook must be discarded.
  void LoadFromStream(ByteReader& data_stream);

  // Writes globals and sheets. In a workbook with macros, first gives every
  // sheet without a code name one made from its name (see
  // GiveSheetsCodeNames). Fixes the rows and the string table, places
  // every sheet's stream position in its BOUNDSHEET record and checks that a
  // visible sheet exists and no hidden sheet is selected before writing.
  void SaveToStream(ByteWriter& data_stream, bool needs_recalc);

  // Inserts `sheet_count` sheets before sheet `insert_before` (0-based; up
  // to SheetCount()): empty worksheets made from the template when
  // `copy_from` < 0, else copies of sheet `copy_from`. Checks both numbers
  // first ("Sheet number "%d" invalid. Must be between %d and %d").
  void InsertAndCopySheets(int copy_from, int insert_before, int sheet_count);

  // Sheet deletion and clearing (workbook_sheets.cpp).
  // Deletes sheet `index` (checked, see WorkbookGlobals::DeleteSheet); the
  // workbook's active tab becomes the only selected sheet and is a visible one.
  void DeleteSheet(int index);
  // Empties worksheet `index` (see WorkSheet::ClearContents); other kinds fail.
  void ClearSheet(int index);

 private:
  // Gives every sheet without a code name one made from the sheet's name,
  // its trailing number counted up until no other code name of the workbook
  // (the workbook's own included) has it, compared in upper case.
  void GiveSheetsCodeNames();
  // A new empty worksheet read from the template's sheet part.
  std::unique_ptr<model::Sheet> CreateSheetFromTemplate();
  // A copy of sheet `index` (records, cells, columns), unselected, without code name.
  std::unique_ptr<model::Sheet> CopySheet(int index);

  std::unique_ptr<model::WorkbookGlobals> globals_;
  std::vector<std::unique_ptr<model::Sheet>> sheets_;
};

}  // namespace xls::facade
