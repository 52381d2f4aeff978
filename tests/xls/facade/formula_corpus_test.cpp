// Every formula of the workbooks by other programs: decompiling its tokens
// and compiling the text again gives the same tokens, byte for byte, for the
// FORMULA cells, the SHRFMLA and ARRAY records and the NAME records.
//
// The one allowed difference, checked separately: the tAttr tokens that only
// speed up evaluation. The compiler writes them as the spreadsheet does
// (tAttrIf/tAttrGoto around IF's branches, tAttrSum for a one-argument SUM,
// tAttrVolatile first); some producers leave them out or spell SUM as
// tFuncVar. Such a formula must equal its source once those tokens are
// reduced to their plain form on both sides.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "xls/biff/formula_record.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"
#include "xls/common/little_endian.h"
#include "xls/facade/xls_document.h"
#include "xls/formula/formula_compiler.h"
#include "xls/formula/formula_decompiler.h"
#include "xls/formula/ptg.h"
#include "xls/model/cell_list.h"
#include "xls/model/cells.h"
#include "xls/model/sheet.h"
#include "xls/model/work_sheet.h"
#include "xls/model/workbook_formula_context.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {
namespace {

namespace fs = std::filesystem;
using formula::FormulaKind;

// Bytes each token takes after its id (fixed sizes only; tAttrChoose and
// tStr are measured from their data).
size_t TokenSize(const std::vector<uint8_t>& t, size_t at) {
  const uint8_t id = t[at];
  switch (id) {
    case formula::kPtgStr: return 3 + t[at + 1] * ((t[at + 2] & 1) ? 2 : 1);
    case formula::kPtgAttr:
      return (t[at + 1] & formula::kAttrChoose) ? 4 + 2 * (GetU16(t.data() + at + 2) + 1) : 4;
    case formula::kPtgErr:
    case formula::kPtgBool: return 2;
    case formula::kPtgInt: return 3;
    case formula::kPtgNum: return 9;
    case formula::kPtgExp:
    case formula::kPtgTbl: return 5;
    default: break;
  }
  if (id < 0x20) return 1;
  switch (formula::BaseId(id)) {
    case formula::kPtgArray: return 8;
    case formula::kPtgFunc: return 3;
    case formula::kPtgFuncVar: return 4;
    case formula::kPtgName: return 5;
    case formula::kPtgRef:
    case formula::kPtgRefN:
    case formula::kPtgRefErr: return 5;
    case formula::kPtgArea:
    case formula::kPtgAreaN:
    case formula::kPtgAreaErr: return 9;
    case formula::kPtgNameX: return 7;
    case formula::kPtgRef3d:
    case formula::kPtgRefErr3d: return 7;
    case formula::kPtgArea3d:
    case formula::kPtgAreaErr3d: return 11;
    default: return 7;  // the mem tokens
  }
}

// The tokens with the evaluation-only tAttr tokens dropped and tAttrSum
// written as a one-argument SUM call.
std::vector<uint8_t> Plain(const std::vector<uint8_t>& tokens) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at < tokens.size();) {
    const size_t size = TokenSize(tokens, at);
    if (tokens[at] == formula::kPtgAttr) {
      if (tokens[at + 1] & formula::kAttrSum) out.insert(out.end(), {0x42, 0x01, 0x04, 0x00});
    } else {
      out.insert(out.end(), tokens.begin() + at, tokens.begin() + std::min(at + size, tokens.size()));
    }
    at += size;
  }
  return out;
}

struct Outcome {
  int same = 0;
  int same_when_plain = 0;
  std::vector<std::string> different;
};

void Check(const std::string& where, std::span<const uint8_t> source, size_t rpn_size,
           model::WorkbookFormulaContext& context, FormulaKind kind, formula::CellPosition base, Outcome& outcome) {
  const std::string text = formula::DecompileFormula(source, rpn_size, context, base);
  const formula::CompiledFormula compiled = formula::CompileFormula(text, context, kind, base);
  std::vector<uint8_t> again = compiled.rpn;
  again.insert(again.end(), compiled.extra.begin(), compiled.extra.end());
  const std::vector<uint8_t> original(source.begin(),
                                      source.begin() + std::min(source.size(), rpn_size + compiled.extra.size()));
  const std::vector<uint8_t> original_rpn(source.begin(), source.begin() + rpn_size);
  if (again == original) {
    ++outcome.same;
  } else if (Plain(compiled.rpn) == Plain(original_rpn)) {
    ++outcome.same_when_plain;
  } else {
    outcome.different.push_back(where + " " + text);
  }
}

void CheckWorkbook(const fs::path& path, Outcome& outcome) {
  XlsDocument document;
  document.Connect();
  document.OpenFile(path.string());
  Workbook& workbook = document.GetWorkbook();
  model::WorkbookGlobals& globals = workbook.Globals();
  const std::string file = path.filename().string();

  for (int i = 0; i < globals.Names().Count(); ++i) {
    model::NameRecordView view;
    ASSERT_TRUE(model::ReadNameRecord(*globals.Names()[i], view)) << file << " name " << i;
    model::WorkbookFormulaContext context(globals, std::max(view.sheet - 1, 0));
    Check(file + " name " + view.name, view.tokens, view.token_size, context, FormulaKind::kName, {}, outcome);
  }
  for (int s = 0; s < workbook.SheetCount(); ++s) {
    model::WorkSheet* sheet = workbook.Sheets(s).AsWorkSheet();
    if (sheet == nullptr) continue;
    model::WorkbookFormulaContext context(globals, s);
    model::CellList& cells = sheet->cells().cell_list();
    for (int row = 0; row < cells.Count(); ++row) {
      for (int k = 0; k < cells.Items(row).Count(); ++k) {
        auto* cell = dynamic_cast<biff::FormulaRecord*>(&cells.Items(row)[k]);
        if (cell == nullptr) continue;
        const std::string where = file + " sheet " + std::to_string(s) + " R" + std::to_string(row) + "C" +
                                  std::to_string(cell->Column());
        const formula::CellPosition at{row, cell->Column()};
        if (cell->Expression().empty() || cell->Expression()[0] != formula::kPtgExp) {
          Check(where, cell->Expression(), cell->TokenSize(), context, FormulaKind::kCell, at, outcome);
        }
        // A shared or array formula is checked once, at the cell that owns its record.
        for (int f = 0; f < cell->FollowerCount(); ++f) {
          const biff::BaseRecord& follower = cell->Follower(f);
          const bool shared = follower.Id() == biff::kIdShrFmla;
          if (!shared && follower.Id() != biff::kIdArray) continue;
          const size_t tokens_at = shared ? 10 : 14;
          const std::span<const uint8_t> tokens(follower.Data().data() + tokens_at, follower.DataSize() - tokens_at);
          const formula::CellPosition base{GetU16(follower.Data().data()), follower.Data()[4]};
          Check(where + (shared ? " SHRFMLA" : " ARRAY"), tokens, GetU16(follower.Data().data() + tokens_at - 2),
                context, shared ? FormulaKind::kShared : FormulaKind::kCell, base, outcome);
        }
      }
    }
  }
}

TEST(FormulaCorpusTest, EveryFormulaCompilesBackToItsTokens) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(WR_CORPUS_DIR, ec)) {
    if (entry.path().extension() == ".xls") files.push_back(entry.path());
  }
  ASSERT_FALSE(files.empty()) << "no workbooks in " << WR_CORPUS_DIR;
  Outcome outcome;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    CheckWorkbook(path, outcome);
  }
  for (const std::string& line : outcome.different) ADD_FAILURE() << "tokens differ: " << line;
  EXPECT_GT(outcome.same, 60);
  // IF without its jumps and SUM as tFuncVar, from the producers that write them so.
  EXPECT_LT(outcome.same_when_plain, outcome.same);
  std::printf("formulas: %d the same, %d the same without evaluation-only tAttr tokens\n", outcome.same,
              outcome.same_when_plain);
}

}  // namespace
}  // namespace xls::facade
