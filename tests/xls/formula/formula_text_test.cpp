// Formula texts: compiling a text and decompiling its tokens gives the text
// back, the tokens are the ones the spreadsheet writes, and damaged token
// arrays are refused with the engine's error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xls/hex_bytes.h"
#include "xls/common/xls_error.h"
#include "xls/formula/formula_compiler.h"
#include "xls/formula/formula_decompiler.h"
#include "xls/formula/function_table.h"

namespace xls::formula {
namespace {

// Three sheets ("Sheet1", "My Sheet", "数据") behind EXTERNSHEET entries made
// on demand, and the names "Total" (1) and "Rate" (2).
class FakeContext : public FormulaContext {
 public:
  bool ExternSheetNames(int index, std::string& first, std::string& last) const override {
    if (index < 0 || index >= static_cast<int>(refs_.size())) return false;
    first = kSheets[refs_[index].first];
    last = kSheets[refs_[index].second];
    return true;
  }
  bool NameText(int index, std::string& name) const override {
    if (index < 1 || index > 2) return false;
    name = index == 1 ? "Total" : "Rate";
    return true;
  }
  bool ExternNameText(int, int, std::string&) const override { return false; }
  // Sheets count from 0 and the match is exact. The -1 for an unknown sheet leads the compiler to
  // refuse the text.
  int FindSheet(std::string_view name) const override {
    for (int i = 0; i < 3; ++i) {
      if (name == kSheets[i]) return i;
    }
    return -1;
  }
  // Looks for the pair first and adds it when absent, so repeated references to the same sheets
  // share one index. The first pair added gets index 0.
  int ExternSheetFor(int first, int last) override {
    for (size_t i = 0; i < refs_.size(); ++i) {
      if (refs_[i] == std::make_pair(first, last)) return static_cast<int>(i);
    }
    refs_.emplace_back(first, last);
    return static_cast<int>(refs_.size() - 1);
  }
  // Returns 0 for an unknown name, which is free as a signal because names count from 1.
  int FindName(std::string_view name) const override { return name == "Total" ? 1 : name == "Rate" ? 2 : 0; }

 private:
  static constexpr const char* kSheets[] = {"Sheet1", "My Sheet", "数据"};
  std::vector<std::pair<int, int>> refs_;
};

using test_support::HexText;

std::string RoundTrip(const std::string& text, FormulaKind kind = FormulaKind::kCell, CellPosition base = {}) {
  FakeContext context;
  const CompiledFormula compiled = CompileFormula(text, context, kind, base);
  std::vector<uint8_t> all = compiled.rpn;
  all.insert(all.end(), compiled.extra.begin(), compiled.extra.end());
  return DecompileFormula(all, compiled.rpn.size(), context, base);
}

TEST(FormulaTextTest, TextsSurviveCompilingAndDecompiling) {
  const std::vector<std::string> texts = {
      "1", "65535", "65536", "0.5", "1.5E+20", "-1", "+A1", "A1%", "-A1%", "2^3^2",
      "1+2*3", "(1+2)*3", "1-2-3", "1-(2-3)", "A1&\"x\"", "\"say \"\"hi\"\"\"", "\"中文\"", "TRUE", "FALSE",
      "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A",
      "A1=B1", "A1<>B1", "A1<B1", "A1<=B1", "A1>B1", "A1>=B1",
      "$A$1", "A$1", "$A1", "IV65536", "A1:B2", "$A$1:$B$2", "A:A", "$B:$C", "1:1", "$2:$3",
      "Sheet1!A1", "'My Sheet'!$B$2:$C$3", "'数据'!A1", "'Sheet1:My Sheet'!A1", "'Sheet1:数据'!B1:C2", "'My Sheet'!#REF!",
      "Total", "SUM(Total)", "Rate*100",
      "SUM(A1:A3)", "SUM(A1,B2,C3)", "SUM()", "AVERAGE(A1:A3,5)", "ROUND(PI(),4)", "NOW()",
      "IF(A1>0,\"pos\",\"neg\")", "IF(A1,1)", "IF(A1,IF(B1,1,2),3)", "CHOOSE(2,A1,B1,C1)",
      "VLOOKUP(\"x\",Sheet1!A1:B12,2,FALSE)", "INDEX(A1:C3,2,)", "OFFSET(A1,1,1)",
      "SUMPRODUCT(A1:A3,B1:B3)", "CONCATENATE(\"a\",\"b\")", "HYPERLINK(\"http://x/\",\"x\")",
      "SUM(A1:B2 B1:C3)", "SUM((A1,B1))", "A1:B2:C3", "{1,2;3,4}", "{\"a\",TRUE,#N/A,-1.5}",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RoundTrip(text), text);
    EXPECT_EQ(RoundTrip("=" + text), text);
  }
}

TEST(FormulaTextTest, TokensAreTheOnesTheSpreadsheetWrites) {
  struct Case {
    std::string text;
    FormulaKind kind;
    // Tokens in hex, operands before their operator and numbers low byte first. In the first case
    // 44 0100 01c0 is B2: row 1 and column 1 counted from 0, with c0 marking both as relative. In
    // the IF case, the jump 0a00 covers the 6 bytes of "pos" and the 4 of the skip after it; that
    // skip's 0d00 is the 14 bytes left, less one.
    std::string rpn;
  };
  const std::vector<Case> cases = {
      {"B2+B3*2", FormulaKind::kCell, "44010001c044020001c01e02000503"},
      {"SUM(B2:B10)", FormulaKind::kCell, "250100090001c001c0191000 00"},
      {"SUM(B2,B3)", FormulaKind::kCell, "240100 01c0240200 01c042020400"},
      {"ROUND(PI(),4)", FormulaKind::kCell, "4113001e0400411b00"},
      {"IF(B3>0,\"pos\",\"neg\")", FormulaKind::kCell,
       "44020001c01e00000d19020a00170300706f7319080d001703006e65671908030042030100"},
      {"\"ab\"&\"中文\"", FormulaKind::kCell, "17020061621702012d4e876508"},
      {"Sheet1!$B$2:$B$10", FormulaKind::kName, "3b0000010009000100 0100"},
      {"Total*1", FormulaKind::kCell, "43010000001e010005"},
      {"B2*10", FormulaKind::kShared, "4cd1ff00c01e0a0005"},
      {"$B$2*10", FormulaKind::kShared, "4401000100 1e0a0005"},
      {"NOW()", FormulaKind::kCell, "19010000414a00"},
      {"-1", FormulaKind::kCell, "1e010013"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeContext context;
    std::string expected = c.rpn;
    // The spaces in the table are for reading, and HexText writes none.
    expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
    // The base cell, row 48 and column 1 from 0, matters for the shared kind: B2 becomes row
    // offset 1 - 48 = -47, stored as d1ff, and column offset 0. The absolute $B$2 keeps its plain
    // position.
    EXPECT_EQ(HexText(CompileFormula(c.text, context, c.kind, {48, 1}).rpn), expected);
  }
}

TEST(FormulaTextTest, SharedFormulasCountFromTheirBaseCell) {
  FakeContext context;
  const CompiledFormula compiled = CompileFormula("B2*10", context, FormulaKind::kShared, {48, 1});
  EXPECT_EQ(DecompileFormula(compiled.rpn, compiled.rpn.size(), context, {48, 1}), "B2*10");
  // The same tokens read from another base: row 50 - 47 = 3 and column 2 + 0 = 2, counted from 0,
  // give C4.
  EXPECT_EQ(DecompileFormula(compiled.rpn, compiled.rpn.size(), context, {50, 2}), "C4*10");
}

TEST(FormulaTextTest, TextThatDoesNotCompileIsRefused) {
  // Among these are calls with too few or too many arguments, a column past IV, a row past 65536,
  // an array with rows of unequal length and a quoted sheet without its exclamation mark.
  const std::vector<std::string> bad = {"",        "1+",          "(1",        "SUM(1",      "NOSUCHFUNC(1)",
                                        "Nobody",  "Nosheet!A1",  "\"open",    "1 2",        "ROUND(1)",
                                        "A0",      "IW1",         "A65537",    "{1,2;3}",    "#BAD!",
                                        "PI(1)",   "1)",          "'My Sheet'A1"};
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    FakeContext context;
    try {
      CompileFormula(text, context);
      ADD_FAILURE() << "compiled";
    } catch (const XlsError& error) {
      // The message quotes the whole text as given, also when it is empty, and not the place where
      // reading stopped.
      EXPECT_EQ(std::string(error.what()), "Invalid formula: \"" + text + "\"");
    }
  }
}

TEST(FormulaTextTest, EveryOperandKindReadsAsItsText) {
  struct Case {
    const char* rpn;
    const char* extra;  // the data after the tokens (of tArray and tMemArea)
    // Base for the offsets of shared tokens: from row 10 and column 2, the token 2c 0100 01c0 is
    // row 11 and column 3 counted from 0, which is D12.
    CellPosition base;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"26 00000000 0900  25 0000 0100 00c0 01c0", "0100 0000 0100 0000 0100", {}, "A1:B2"},
      {"27 00000000 0300  1e 0500", "", {}, "5"},
      {"28 00000000 0300  1e 0500", "", {}, "5"},
      {"29 0300  1e 0500", "", {}, "5"},
      {"2e 0300  1e 0500", "", {}, "5"},
      {"2f 0300  1e 0500", "", {}, "5"},
      {"2a 00000000", "", {}, "#REF!"},
      {"4a 00000000", "", {}, "#REF!"},
      {"2b 0000000000000000", "", {}, "#REF!"},
      {"6b 0000000000000000", "", {}, "#REF!"},
      {"39 0000 0100 0000", "", {}, "#NAME?"},
      {"23 0900 0000", "", {}, "#NAME?"},
      {"43 0200 0000", "", {}, "Rate"},
      {"23 0100 0000  1e 0500  42 02 ff00", "", {}, "Total(5)"},
      {"1e 0500  13  21 1800", "", {}, "ABS(-5)"},
      {"1e 0100  1e 0200  42 82 0400", "", {}, "SUM(1,2)"},
      {"25 0000 0100 0000 0100  19 10 0000", "", {}, "SUM($A$1:$B$2)"},
      {"2c 0100 01c0", "", {10, 2}, "D12"},
      {"2d 0100 0200 01c0 02c0", "", {10, 2}, "D12:E13"},
      {"2d 0000 ffff 0000 ff00", "", {10, 2}, "$A:$IV"},
      {"3a 0500 0000 00c0", "", {}, "#REF!"},
      {"3a 0000 0200 03c0", "", {}, "'My Sheet'!D3"},
      {"3b 0000 0000 0100 0000 0100", "", {}, "'My Sheet'!$A$1:$B$2"},
      {"3c 0000 00000000", "", {}, "'My Sheet'!#REF!"},
      {"3d 0000 0000000000000000", "", {}, "'My Sheet'!#REF!"},
      {"3d 0700 0000000000000000", "", {}, "#REF!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rpn);
    FakeContext context;
    context.ExternSheetFor(1, 1);  // EXTERNSHEET entry 0: "My Sheet"
    std::vector<uint8_t> tokens = test_support::Hex(c.rpn);
    // Taken before the extra data is appended, since it marks the end of the tokens.
    const size_t rpn_size = tokens.size();
    const std::vector<uint8_t> extra = test_support::Hex(c.extra);
    tokens.insert(tokens.end(), extra.begin(), extra.end());
    try {
      EXPECT_EQ(DecompileFormula(tokens, rpn_size, context, c.base), c.text);
    } catch (const XlsError& error) {
      // Reports the error and goes on, so one bad case does not hide the rest.
      ADD_FAILURE() << error.what();
    }
  }
}

TEST(FormulaTextTest, DamagedTokenArraysGiveTheEngineError) {
  // An empty array counts as damaged too, because a formula must leave exactly one value.
  const std::vector<std::vector<uint8_t>> damaged = {
      {0x44, 0x01},                    // cut short
      {0xFF},                          // no such token
      {0x03},                          // an operator without operands
      {0x1E, 0x01, 0x00, 0x1E, 0x02, 0x00},  // two values left over
      {0x41, 0xFF, 0x7F},              // no such function
      {0x42, 0x05, 0x04, 0x00},        // more arguments than values
      {0x01, 0x00, 0x00, 0x00, 0x00},  // tExp without a shared formula
      {0x40, 0, 0, 0, 0, 0, 0, 0},     // a constant array without its data
      {},
  };
  for (const auto& tokens : damaged) {
    FakeContext context;
    try {
      DecompileFormula(tokens, tokens.size(), context, {});
      ADD_FAILURE() << "decompiled " << HexText(tokens);
    } catch (const XlsError& error) {
      EXPECT_EQ(std::string(error.what()), "Error reading Excel records. File invalid");
    }
  }
  FakeContext context;
  const std::vector<uint8_t> one = {0x1E, 0x01, 0x00};
  // The three bytes are a valid formula for 1. Just the size of 4 is wrong, and it must be refused
  // before a byte past the data is read.
  EXPECT_THROW(DecompileFormula(one, 4, context, {}), XlsError);  // a size past the data
}

TEST(FormulaTextTest, FunctionTableFindsByIndexAndName) {
  // The cast picks the lookup by number. The assertion comes first because the next line
  // dereferences the result.
  ASSERT_NE(FindFunction(uint16_t{4}), nullptr);
  EXPECT_EQ(FindFunction(uint16_t{4})->name, "SUM");
  // Lower case finds the entry too, so names are matched without regard to case.
  EXPECT_EQ(FindFunction("vlookup")->index, 102);
  // A fixed argument count decides the token: ROUND compiles to 41 without a count, IF to 42 with
  // one.
  EXPECT_TRUE(FindFunction("ROUND")->IsFixed());
  EXPECT_FALSE(FindFunction("IF")->IsFixed());
  EXPECT_EQ(FindFunction(uint16_t{54}), nullptr);
  EXPECT_EQ(FindFunction("NOSUCH"), nullptr);
}

}  // namespace
}  // namespace xls::formula
