// References moved by inserted and deleted rows and columns, through the
// texts: compile, shift, decompile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xls/common/xls_error.h"
#include "xls/formula/formula_compiler.h"
#include "xls/formula/formula_decompiler.h"
#include "xls/formula/reference_shift.h"

namespace xls::formula {
namespace {

// Two sheets behind EXTERNSHEET entries 0 ("Sheet1") and 1 ("Other").
class TwoSheets : public FormulaContext {
 public:
  // Any index but 0 and 1 is refused. Both ends get the same name, so a reference here covers a
  // single sheet.
  bool ExternSheetNames(int index, std::string& first, std::string& last) const override {
    if (index < 0 || index > 1) return false;
    first = last = index == 0 ? "Sheet1" : "Other";
    return true;
  }
  bool NameText(int, std::string&) const override { return false; }
  bool ExternNameText(int, int, std::string&) const override { return false; }
  int FindSheet(std::string_view name) const override { return name == "Sheet1" ? 0 : name == "Other" ? 1 : -1; }
  // The sheet number doubles as the EXTERNSHEET index, which works because both run 0, 1 in the
  // same order. The last sheet is dropped, so a text spanning both sheets would come back as the
  // first one alone.
  int ExternSheetFor(int first, int) override { return first; }
  int FindName(std::string_view) const override { return 0; }
};

std::string Shifted(const std::string& text, ReferenceShift shift) {
  TwoSheets context;
  CompiledFormula compiled = CompileFormula(text, context);
  // Sheet1 is the changed sheet: its 3-D references move, Other's do not.
  ShiftReferences(compiled.rpn, compiled.rpn.size(), shift, true, [](int index) { return index == 0; });
  return DecompileFormula(compiled.rpn, compiled.rpn.size(), context, {});
}

TEST(ReferenceShiftTest, ReferencesMoveGrowShrinkOrBreak) {
  struct Case {
    std::string text;
    ReferenceShift shift;
    std::string expected;
  };
  // The fields are rows (true) or columns (false), the first one affected counted from zero, and
  // how many: positive inserts, negative deletes.
  const ReferenceShift insert_row3{true, 2, 2};    // two rows before row 3
  const ReferenceShift delete_row3{true, 2, -2};   // rows 3 and 4
  const ReferenceShift insert_colC{false, 2, 1};   // one column before C
  const ReferenceShift delete_colC{false, 2, -1};  // column C
  // A single cell that is deleted or pushed off the sheet becomes #REF!: A65535 plus two rows
  // would be row 65537. An area is cut instead: its end stops at row 65536, an end inside the
  // deleted rows falls back to the row before them, and a start there moves to the row that takes
  // their place. So deleting rows 3 and 4 turns A4:A6 into A3:A4. Whole columns already span the
  // rows and stay, as whole rows do for columns.
  const std::vector<Case> cases = {
      {"A1+A2", insert_row3, "A1+A2"},
      {"A3", insert_row3, "A5"},
      {"$A$3*2", insert_row3, "$A$5*2"},
      {"SUM(A1:A3)", insert_row3, "SUM(A1:A5)"},
      {"SUM(A3:A4)", insert_row3, "SUM(A5:A6)"},
      {"SUM(A:A)", insert_row3, "SUM(A:A)"},
      {"Sheet1!A3+Other!A3", insert_row3, "Sheet1!A5+Other!A3"},
      {"A65535", insert_row3, "#REF!"},
      {"SUM(A1:A65535)", insert_row3, "SUM(A1:A65536)"},
      {"A3", delete_row3, "#REF!"},
      {"A5", delete_row3, "A3"},
      {"SUM(A1:A10)", delete_row3, "SUM(A1:A8)"},
      {"SUM(A3:A4)", delete_row3, "SUM(#REF!)"},
      {"SUM(A2:A3)", delete_row3, "SUM(A2:A2)"},
      {"SUM(A4:A6)", delete_row3, "SUM(A3:A4)"},
      {"Sheet1!A4+Other!A4", delete_row3, "Sheet1!#REF!+Other!A4"},
      {"C1+B1", insert_colC, "D1+B1"},
      {"SUM(B1:D1)", insert_colC, "SUM(B1:E1)"},
      {"SUM(1:1)", insert_colC, "SUM(1:1)"},
      {"IV1", insert_colC, "#REF!"},
      {"C1", delete_colC, "#REF!"},
      {"D1&$E$2", delete_colC, "C1&$D$2"},
      {"SUM(B1:D1)", delete_colC, "SUM(B1:C1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Shifted(c.text, c.shift), c.expected);
  }
}

TEST(ReferenceShiftTest, ThreeDimensionalErrorsKeepTheirSheet) {
  TwoSheets context;
  CompiledFormula compiled = CompileFormula("Sheet1!A3", context);
  // The formula's own sheet is not the changed one here (false), yet the 3-D reference breaks,
  // because the callback alone decides for its sheet.
  ShiftReferences(compiled.rpn, compiled.rpn.size(), {true, 2, -1}, false, [](int) { return true; });
  // One token byte, two for the sheet index and four for the cell: the broken reference keeps its
  // length, so the tokens behind one need not move, and its sheet index.
  EXPECT_EQ(compiled.rpn.size(), 7u);
  EXPECT_EQ(DecompileFormula(compiled.rpn, compiled.rpn.size(), context, {}), "Sheet1!#REF!");
}

TEST(ReferenceShiftTest, CopiedFormulasMoveTheirRelativeParts) {
  TwoSheets context;
  CompiledFormula compiled = CompileFormula("A1+$A$1+A$1+$A1+SUM(B1:B2)", context);
  // Two rows down and one column right. Parts marked with $ stay, so A1 becomes B3, A$1 becomes
  // B$1 and $A1 becomes $A3.
  MoveRelativeReferences(compiled.rpn, compiled.rpn.size(), 2, 1);
  EXPECT_EQ(DecompileFormula(compiled.rpn, compiled.rpn.size(), context, {}), "B3+$A$1+B$1+$A3+SUM(C3:C4)");
  // This works on the tokens as already moved. B3 is row 2 from zero, and 2 - 5 lies above the
  // sheet, so it breaks rather than wrapping round; B$1 survives because its row is absolute.
  MoveRelativeReferences(compiled.rpn, compiled.rpn.size(), -5, 0);
  EXPECT_EQ(DecompileFormula(compiled.rpn, compiled.rpn.size(), context, {}),
            "#REF!+$A$1+B$1+#REF!+SUM(#REF!)");
}

TEST(ReferenceShiftTest, DamagedArraysAreRefusedUnchanged) {
  // A complete reference to A3, which the insertion would move, stands before the unknown token
  // 0xFF. Finding it unmoved shows that a refused array is not left half shifted.
  std::vector<uint8_t> tokens = {0x44, 0x02, 0x00, 0x00, 0xC0, 0xFF};
  const std::vector<uint8_t> before = tokens;
  EXPECT_THROW(ShiftReferences(tokens, tokens.size(), {true, 0, 1}, true, {}), XlsError);
  EXPECT_EQ(tokens, before);
  std::vector<uint8_t> cut = {0x44, 0x02};
  EXPECT_THROW(ShiftReferences(cut, cut.size(), {true, 0, 1}, true, {}), XlsError);
}

}  // namespace
}  // namespace xls::formula
