#pragma once
// Turns formula text (with or without the leading "=") into a parsed
// expression: a recursive-descent parser with the spreadsheet's operator
// precedence (reference operators, negation, %, ^, * /, + -, &, comparisons)
// that writes the tokens the way the spreadsheet itself does: explicit
// parentheses as tParen, tAttrSum for a one-argument SUM, tAttrIf/tAttrGoto
// around IF's branches, tAttrVolatile first for volatile functions, and the
// reference, value or array class each operand's place asks for.
//
// Text it cannot read fails with "Invalid formula: "%s"".

#include <cstdint>
#include <string_view>
#include <vector>

#include "xls/formula/formula_context.h"

namespace xls::formula {

enum class FormulaKind {
  kCell,    // a cell's own formula: plain references
  kShared,  // a shared formula: relative parts as offsets from the base cell (tRefN, tAreaN)
  kName,    // a defined name: operands in the reference class
};

struct CompiledFormula {
  std::vector<uint8_t> rpn;
  // Extra data after the tokens (constant arrays).
  std::vector<uint8_t> extra;
};

CompiledFormula CompileFormula(std::string_view text, FormulaContext& context, FormulaKind kind = FormulaKind::kCell,
                               CellPosition base = {});

}  // namespace xls::formula
