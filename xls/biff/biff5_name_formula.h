#pragma once
// The formula of an Excel 5.0/95 NAME record turned into BIFF8 tokens.
//
// BIFF5 tokens differ from BIFF8 ones in their references (8-bit columns
// with the relative flags in the row field; 3-D references carry the
// sheets themselves rather than an EXTERNSHEET entry), tName (14 bytes
// after the id instead of 4), tRefErr/tAreaErr and 8-bit tStr texts. The
// fields that depend on the whole workbook (the number of a name a token
// refers to, the EXTERNSHEET entry of a 3-D reference) are left for the
// caller to fill in, at the offsets listed.
//
// Not carried over (the formula's `problem` says why): references to other
// workbooks or to their names (tNameX), 3-D references to no sheet (the
// one the formula is used on),
// the jumps of IF and CHOOSE (tAttr offsets into the token array), constant
// arrays and memory areas (whose extra data has a layout of its own), and
// tokens a name formula does not hold (tExp, tTbl, tRefN, tAreaN).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "xls/biff/code_page_text.h"

namespace xls::biff {

struct Biff5SheetSpan {
  uint16_t first = 0;  // 0-based sheets
  uint16_t last = 0;
  bool operator==(const Biff5SheetSpan&) const = default;
};

struct Biff8NameFormula {
  std::vector<uint8_t> tokens;
  // (offset of a u16 in `tokens`, 1-based number of the BIFF5 NAME a tName refers to)
  std::vector<std::pair<size_t, uint16_t>> name_fields;
  // (offset of a u16 in `tokens`, sheets of a 3-D reference): its EXTERNSHEET entry
  std::vector<std::pair<size_t, Biff5SheetSpan>> sheet_fields;
  // Why the formula cannot be carried over; empty when it can.
  std::string problem;
};

Biff8NameFormula ConvertBiff5NameFormula(std::span<const uint8_t> tokens, const CodePageText& text);

}  // namespace xls::biff
