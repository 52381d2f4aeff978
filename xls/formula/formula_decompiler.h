#pragma once
// Turns a parsed expression (the token array of a FORMULA, SHRFMLA, ARRAY or
// NAME record) into the text a user types, without the leading "=". The
// explicit parenthesis tokens give the parentheses; tAttr tokens that only
// speed up evaluation or keep spaces are passed over.
//
// A damaged array (cut short, an unknown token, an operator without its
// operands) fails with "Error reading Excel records. File invalid".

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "xls/formula/formula_context.h"

namespace xls::formula {

// The text of a tExp/tTbl token's target: the formula at (row, col) that
// holds the shared or array expression. Returns false when there is none.
using ExpResolver = std::function<bool(int row, int col, std::string& text)>;

// `tokens` holds `rpn_size` bytes of tokens followed by their extra data
// (constant arrays and the like). `base` is the cell that tRefN/tAreaN count from.
std::string DecompileFormula(std::span<const uint8_t> tokens, size_t rpn_size, const FormulaContext& context,
                             CellPosition base, const ExpResolver& resolve_exp = {});

// "A1", "$B$3": a cell reference from a column field (with its relative flags) and a row.
std::string CellRefText(int row, int col, bool row_relative, bool col_relative);
// A sheet name as it prefixes a reference: quoted with ' (doubled inside) when it needs to be.
std::string QuoteSheetName(const std::string& name);

}  // namespace xls::formula
