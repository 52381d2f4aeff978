// A shared formula's expression made a single cell's own: relative offsets
// become the cells they point at, flags and token classes stay, and the text
// is the one the shared formula shows at that cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "xls/common/xls_error.h"
#include "xls/formula/formula_compiler.h"
#include "xls/formula/formula_decompiler.h"
#include "xls/formula/shared_references.h"

namespace xls::formula {
namespace {

// One sheet and no names, so the texts below can use plain references and Sheet1 but no defined
// names.
class OneSheet : public FormulaContext {
 public:
  bool ExternSheetNames(int index, std::string& first, std::string& last) const override {
    if (index != 0) return false;
    first = last = "Sheet1";
    return true;
  }
  bool NameText(int, std::string&) const override { return false; }
  bool ExternNameText(int, int, std::string&) const override { return false; }
  int FindSheet(std::string_view name) const override { return name == "Sheet1" ? 0 : -1; }
  // With a single sheet, its number 0 is also the one index ExternSheetNames accepts.
  int ExternSheetFor(int first, int) override { return first; }
  int FindName(std::string_view) const override { return 0; }
};

// Blanks are dropped first, so the groups may have any length; the digits are then read in pairs,
// and an odd last digit is ignored. Other separators are not skipped and would upset std::stoi.
std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> bytes;
  std::string digits;
  for (char c : hex) {
    if (c != ' ') digits.push_back(c);
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

TEST(SharedReferencesTest, OffsetsBecomeCellNumbersWithFlagsAndClassesKept) {
  struct Case {
    const char* name;
    CellPosition cell;
    const char* shared;
    const char* own;
  };
  // In the first case ffff and ff are offsets of -1, so row 10, column 3 gives row 9, column 2;
  // the flags c0 stay. In the mixed area, flag 80 makes the first row relative (0 + 10 = 0a) and
  // flag 40 the last column (1 + 3 = 4), while row 2 and column 1 are absolute and stay. From row
  // 0, column 0 an offset of -1 wraps to the last row and column. The 3-D token 3a is left alone
  // even with both flags set.
  const Case cases[] = {
      {"relative cell, value class", {10, 3}, "4c ffff ffc0", "44 0900 02c0"},
      {"absolute cell, reference class", {10, 3}, "2c 0500 0700", "24 0500 0700"},
      {"mixed area, array class", {10, 3}, "6d 0000 0200 0180 0140", "65 0a00 0200 0180 0440"},
      {"offsets wrap around the sheet", {0, 0}, "4c ffff ffc0", "44 ffff ffc0"},
      {"sub-expressions", {4, 4}, "2e 0700 4f 0300", "29 0700 49 0300"},
      {"other tokens untouched", {4, 4}, "1e 0a00 3a 0000 0100 02c0 03", "1e 0a00 3a 0000 0100 02c0 03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> tokens = Bytes(c.shared);
    ResolveSharedReferences(tokens, tokens.size(), c.cell);
    // Comparing the whole array also shows that its length is unchanged.
    EXPECT_EQ(tokens, Bytes(c.own));
  }
}

TEST(SharedReferencesTest, TheCellsTextIsTheSharedFormulasTextThere) {
  OneSheet context;
  const CellPosition base{1, 2};
  // The base cell itself, then cells below and beside it. The last one lies in column 0, left of
  // the base column 2, so B2 with its offset of -1 wraps to column IV.
  const CellPosition cells[] = {{1, 2}, {7, 2}, {3, 9}, {200, 0}};
  for (const char* text : {"C1+B2", "$B$1*B2", "SUM(A$1:B2)/$C3", "Sheet1!$B$5+IF(B2>1,A1,C$1)"}) {
    CompiledFormula shared = CompileFormula(text, context, FormulaKind::kShared, base);
    for (const CellPosition& cell : cells) {
      SCOPED_TRACE(std::string(text) + " at " + std::to_string(cell.row) + "," + std::to_string(cell.col));
      // Resolving works in place, so each cell starts from a fresh copy and the shared tokens stay
      // as compiled.
      std::vector<uint8_t> own = shared.rpn;
      ResolveSharedReferences(own, own.size(), cell);
      EXPECT_EQ(DecompileFormula(own, own.size(), context, {}),
                DecompileFormula(shared.rpn, shared.rpn.size(), context, cell));
    }
  }
}

TEST(SharedReferencesTest, ADamagedArrayChangesNothing) {
  // A cell reference one byte short, an area with two of its eight bytes, and a token that does
  // not exist.
  for (const char* hex : {"4c ffff ff", "2d 0000", "ff"}) {
    SCOPED_TRACE(hex);
    std::vector<uint8_t> tokens = Bytes(hex);
    const std::vector<uint8_t> before = tokens;
    EXPECT_THROW(ResolveSharedReferences(tokens, tokens.size(), {3, 3}), XlsError);
    EXPECT_EQ(tokens, before);
  }
  std::vector<uint8_t> tokens = Bytes("4c 0100 00c0");
  // The token itself is complete; the size one past the end is what gets it refused.
  EXPECT_THROW(ResolveSharedReferences(tokens, tokens.size() + 1, {3, 3}), XlsError);
}

}  // namespace
}  // namespace xls::formula
