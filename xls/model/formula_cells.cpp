#include "xls/model/formula_cells.h"

#include "xls/biff/formula_record.h"
#include "xls/biff/record_ids.h"
#include "xls/common/limits.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/formula/formula_compiler.h"
#include "xls/formula/formula_decompiler.h"
#include "xls/model/cell_list.h"
#include "xls/model/cells.h"
#include "xls/model/work_sheet.h"
#include "xls/model/workbook_formula_context.h"
#include "xls/model/workbook_globals.h"

namespace xls::model {

namespace {

// Where the expression of a SHRFMLA and an ARRAY record starts: after the
// range (6 bytes), then 2 reserved bytes (SHRFMLA) or options and a
// reserved u32 (ARRAY), then the token size.
constexpr size_t kSharedTokensAt = 10;
constexpr size_t kArrayTokensAt = 14;

// The text of the shared or array formula that (row, col) takes from the formula at (owner_row, owner_col).
bool SharedText(CellList& cells, const WorkbookFormulaContext& context, int owner_row, int owner_col, int row,
                int col, std::string& text) {
  auto* owner = dynamic_cast<biff::FormulaRecord*>(cells.FindRecord(owner_row, owner_col));
  if (owner == nullptr) return false;
  // The SHRFMLA and ARRAY records hang on the owner cell's FORMULA record as followers, and one
  // that does not cover the asking cell is passed over.
  for (int i = 0; i < owner->FollowerCount(); ++i) {
    const biff::BaseRecord& follower = owner->Follower(i);
    const bool shared = follower.Id() == biff::kIdShrFmla;
    if (!shared && follower.Id() != biff::kIdArray) continue;
    const size_t at = shared ? kSharedTokensAt : kArrayTokensAt;
    if (follower.DataSize() < at) continue;
    const auto& data = follower.Data();
    // Rows take two bytes each and columns one; both ends of the range are included.
    const int first_row = GetU16(data.data()), last_row = GetU16(data.data() + 2);
    const int first_col = data[4], last_col = data[5];
    if (row < first_row || row > last_row || col < first_col || col > last_col) continue;
    // The token size is the last field before the tokens, at offset 8 for SHRFMLA and 12 for
    // ARRAY. The span below runs on to the end of the record, beyond the tokens themselves.
    const size_t size = GetU16(data.data() + at - 2);
    const std::span<const uint8_t> tokens(data.data() + at, follower.DataSize() - at);
    // The asking cell is passed, not the owner, so that relative references come out as seen from
    // that cell.
    text = formula::DecompileFormula(tokens, size, context, {row, col});
    return true;
  }
  return false;
}

}  // namespace

std::string CellFormulaText(WorkSheet& sheet, WorkbookGlobals& globals, int sheet_index, int row, int col) {
  CellList& cells = sheet.cells().cell_list();
  auto* record = dynamic_cast<biff::FormulaRecord*>(cells.FindRecord(row, col));
  if (record == nullptr) return std::string();
  const WorkbookFormulaContext context(globals, sheet_index);
  const formula::ExpResolver resolve = [&](int owner_row, int owner_col, std::string& text) {
    return SharedText(cells, context, owner_row, owner_col, row, col, text);
  };
  return "=" + formula::DecompileFormula(record->Expression(), record->TokenSize(), context, {row, col}, resolve);
}

void SetCellFormula(WorkSheet& sheet, WorkbookGlobals& globals, int sheet_index, int row, int col,
                    std::string_view text, int xf) {
  // Both numbers are narrowed to 16 bits further down, so the range check has to come first.
  if (row < 0 || row > kMaxRow) throw XlsError(messages::Format(messages::kInvalidRow, row));
  if (col < 0 || col > kMaxCol) throw XlsError(messages::Format(messages::kInvalidColumn, col));
  CellList& cells = sheet.cells().cell_list();
  WorkbookFormulaContext context(globals, sheet_index);
  // Compiling may add EXTERNSHEET entries; a text that then fails takes them back.
  References& references = globals.references();
  // These two sizes mark the state to return to; they must be taken before compiling.
  const int sup_books = references.SupBookCount();
  const size_t extern_refs = references.ExternRefs().size();
  formula::CompiledFormula compiled;
  try {
    compiled = formula::CompileFormula(text, context);
  } catch (...) {
    references.TruncateTo(sup_books, extern_refs);
    throw;
  }
  // Any negative xf means "keep": an existing cell of any kind gives its XF, and an empty position
  // gives its default. This has to be read before SetRecord replaces the cell.
  if (xf < 0) {
    const biff::CellRecord* existing = cells.FindRecord(row, col);
    xf = existing != nullptr ? existing->XF() : cells.DefaultXF(row, col);
  }
  cells.SetRecord(biff::FormulaRecord::CreateNew(static_cast<uint16_t>(row), static_cast<uint16_t>(col),
                                                 static_cast<uint16_t>(xf), compiled.rpn, compiled.extra));
}

}  // namespace xls::model
