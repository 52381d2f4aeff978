/*
 * Makes a store of streamed cells for a worksheet whose cell table is still empty, and later
 * attaches such a store to a worksheet chosen by number.
 */
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"
#include "xls/model/streamed_cells.h"
#include "xls/model/workbook_globals.h"
#include "xls/model/work_sheet.h"

namespace xls::facade {

// Callers must test for null: a sheet that already has cells or rows gives no store, without an
// error.
std::unique_ptr<model::StreamedCells> XlsDocument::NewStreamedCells(const std::filesystem::path& spill_folder,
                                                                    size_t memory_bound, size_t string_bound) {
  model::WorkSheet* sheet = RequireWorkSheet();
  // Streamed cells replace the cell table: a sheet holding cells keeps its own.
  if (sheet->cells().cell_list().Count() > 0 || sheet->cells().row_list().Count() > 0) return nullptr;
  return std::make_unique<model::StreamedCells>(workbook_->Globals().sst(), sheet->cells().cell_list(),
                                                workbook_->Globals().Is1904(), spill_folder, memory_bound,
                                                string_bound);
}

void XlsDocument::AttachStreamedCells(int sheet, std::unique_ptr<model::StreamedCells> cells) {
  // ActiveWorkSheet takes no sheet number, so `sheet` (1-based) is made active for the lookup. The
  // old value returns before the assert, so a failed assert leaves the selection as it was.
  const int saved = active_sheet_;
  active_sheet_ = sheet;
  model::WorkSheet* target = ActiveWorkSheet();
  active_sheet_ = saved;
  XlsAssert(target != nullptr, "Streamed cells without their worksheet");
  target->cells().AttachStreamed(std::move(cells));
  MarkModified();
}

}  // namespace xls::facade
