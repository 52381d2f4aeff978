// Names of Excel 5.0/95 workbooks carried into BIFF8: each BIFF5 token in
// its BIFF8 layout, the names numbered anew when some are left out, the
// EXTERNSHEET table their 3-D references need, and why a name is left out.
#include "xls/biff/biff5_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xls/hex_bytes.h"
#include "xls/biff/biff5_name_formula.h"
#include "xls/common/little_endian.h"
#include "xls/common/xls_error.h"

namespace xls::biff {
namespace {

using test_support::Hex;
using test_support::HexText;
using Bytes = std::vector<uint8_t>;

// Each converted formula must come back without a problem text and match byte for byte. Where a
// number depends on the workbook, the converter writes zeros, so a name or 3-D token is checked
// here for its size and layout and not for its final number.
TEST(Biff5NameFormula, EachTokenTakesItsBiff8Layout) {
  struct Case {
    const char* name;
    const char* biff5;
    const char* biff8;  // with the fields filled in later left 0
  };
  // In BIFF5 the two relative flags are the top bits of the row word: 02c0 is 0xC002, row 2 with
  // both flags, and the column byte is 3. BIFF8 keeps a plain row word and puts the flags on a
  // 16-bit column, giving 0200 03c0. In the last case each BIFF5 area takes 21 bytes, so the size
  // is 42 (2a00); each BIFF8 area takes 11, so it becomes 22 (1600), and the closing 10 stays
  // outside the count.
  const Case cases[] = {
      {"constants and operators", "1e0500 1f000000000000e03f 03 1d01 1c07 15 16 12 13 14",
       "1e0500 1f000000000000e03f 03 1d01 1c07 15 16 12 13 14"},
      {"functions", "1e0100 1e0200 420204 00 210f00 19100000 19400100",
       "1e0100 1e0200 420204 00 210f00 19100000 19400100"},
      {"8-bit text", "17 03 61e962", "17 03 01 6100e9006200"},
      {"relative flags move to the column", "24 02c0 03  4401 00 05  64 0080 01",
       "24 0200 03c0  44 0100 0500  64 0000 0180"},
      {"areas", "25 0100 0a80 02 04", "25 0100 0a00 0200 0480"},
      {"reference errors", "2a 000000 2b 000000000000", "2a 00000000 2b 0000000000000000"},
      {"names", "23 0400 000000000000000000000000", "23 0000 0000"},
      {"3-D references", "3a ffff 0000000000000000 0100 0200 0500 03",
       "3a 0000 0500 0300"},
      {"3-D areas", "3b feff 0000000000000000 0000 0000 0000 0200 00 00", "3b 0000 0000 0200 0000 0000"},
      {"3-D errors", "3c ffff 0000000000000000 0000 0000 000000 3d ffff 0000000000000000 0100 0100 000000000000",
       "3c 0000 00000000 3d 0000 0000000000000000"},
      // The size of tMemFunc's subexpression counts the BIFF8 bytes of the two areas.
      {"subexpression sizes", "29 2a00 3b ffff 0000000000000000 0000 0000 0000 0000 00 00 "
                              "3b ffff 0000000000000000 0000 0000 0000 0f00 00 00 10",
       "29 1600 3b 0000 0000 0000 0000 0000 3b 0000 0000 0f00 0000 0000 10"},
  };
  // Only the text case depends on the code page: byte e9 is U+00E9 in 1252 and comes out as e900
  // after the 01 that marks 16-bit characters.
  const CodePageText text(1252);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Biff8NameFormula formula = ConvertBiff5NameFormula(Hex(c.biff5), text);
    EXPECT_EQ(formula.problem, "");
    // Passing the expected bytes through Hex and HexText drops the spacing of the table, and a
    // mismatch prints as readable hex.
    EXPECT_EQ(HexText(formula.tokens), HexText(Hex(c.biff8)));
  }
}

// Offsets count bytes of the converted tokens, not of the BIFF5 input. The name token shrinks from
// 15 bytes to 5, so its number field is at 1 and the area after it starts at 5, with its sheet
// field at 6. The values listed are still those of the BIFF5 file: name 3, counted from 1, and
// sheets 1 to 2, counted from 0.
TEST(Biff5NameFormula, FieldsLeftForTheWorkbookAreListed) {
  const CodePageText text(1252);
  const Biff8NameFormula formula = ConvertBiff5NameFormula(
      Hex("23 0300 000000000000000000000000  3b feff 0000000000000000 0100 0200 0000 0200 00 00  05"), text);
  ASSERT_EQ(formula.problem, "");
  ASSERT_EQ(formula.name_fields.size(), 1u);
  EXPECT_EQ(formula.name_fields[0], (std::pair<size_t, uint16_t>{1, 3}));
  ASSERT_EQ(formula.sheet_fields.size(), 1u);
  EXPECT_EQ(formula.sheet_fields[0].first, 6u);
  EXPECT_EQ(formula.sheet_fields[0].second, (Biff5SheetSpan{1, 2}));
}

// One formula for each reason a conversion can fail, compared word for word because Biff5Names
// puts this text into its own message about the name.
TEST(Biff5NameFormula, WhatCannotBeCarriedOverSaysWhy) {
  struct Case {
    const char* biff5;
    const char* problem;
  };
  // The word after a 3-D token picks the workbook: 0100 is another one, ffff this one. Sheets ffff
  // ffff name no sheet, while a first sheet of 2 with a last of 1 counts as damage. A token that
  // lacks operand bytes is cut short, as 17 05 with two characters is, but a subexpression size of
  // 5 with only 3 bytes after it is damage.
  const Case cases[] = {
      {"3a 0100 0000000000000000 0000 0000 0000 00", "its formula refers to another workbook"},
      {"3a ffff 0000000000000000 ffff ffff 0000 00", "its formula refers to no sheet in particular"},
      {"3b ffff 0000000000000000 0200 0100 0000 0000 00 00", "its formula is damaged"},
      {"39 ffff 0000000000000000 0100 000000000000000000000000",
       "its formula refers to a name of another workbook or an add-in"},
      {"1e0100 19 02 0500 1e0200 19 08 0300 1e0300 42 03 0100", "its formula uses the jumps of IF or CHOOSE"},
      {"20 00000000000000", "its formula holds a constant array, a memory area or a token of cell formulas"},
      {"26 00000000 0000", "its formula holds a constant array, a memory area or a token of cell formulas"},
      {"2c 0000 00", "its formula holds a constant array, a memory area or a token of cell formulas"},
      {"01 0000 0000", "its formula holds a token of cell formulas"},
      {"ff", "its formula holds an unknown token"},
      {"24 0100", "its formula is cut short"},
      {"17 05 6162", "its formula is cut short"},
      {"29 0500 1e0100", "its formula is damaged"},
  };
  const CodePageText text(1252);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.biff5);
    EXPECT_EQ(ConvertBiff5NameFormula(Hex(c.biff5), text).problem, c.problem);
  }
}

// A BIFF5 NAME body: options, the name (8-bit), sheet (1-based, 0 global), formula.
Bytes Name5(const std::string& name, const char* formula, uint16_t sheet = 0, uint16_t options = 0) {
  // The tokens are built first because their size is written ahead of the name.
  const Bytes tokens = Hex(formula);
  Bytes body;
  AppendU16(body, options);
  body.push_back(0);
  // The length has one byte, so a name may have at most 255 characters.
  body.push_back(static_cast<uint8_t>(name.size()));
  AppendU16(body, static_cast<uint16_t>(tokens.size()));
  AppendU16(body, 0);
  AppendU16(body, sheet);
  // Lengths of the four optional texts, at offsets 10 to 13, all empty here. The name therefore
  // starts at offset 14 and the formula right after it.
  body.insert(body.end(), 4, 0);
  body.insert(body.end(), name.begin(), name.end());
  body.insert(body.end(), tokens.begin(), tokens.end());
  return body;
}

// The name and formula of a BIFF8 NAME body written by Biff5Names.
std::pair<std::u16string, Bytes> NameAndFormula(const Bytes& body) {
  // BIFF8 has a flag byte at offset 14, so the characters start at 15, one or two bytes each. A
  // 16-bit "Rate" ends at 15 + 8 = 23, where the formula begins. Nothing is checked against the
  // body's size, so the body must be whole.
  const size_t length = body[3];
  const bool wide = body[14] == 1;
  std::u16string name;
  for (size_t i = 0; i < length; ++i) name.push_back(wide ? GetU16(body.data() + 15 + 2 * i) : body[15 + i]);
  const size_t formula = 15 + length * (wide ? 2 : 1);
  return {name, Bytes(body.begin() + formula, body.begin() + formula + GetU16(body.data() + 4))};
}

// The seven names are numbered 1 to 7 as they are added, and formulas use those numbers. Names 3,
// 4, 5 and 7 survive and become 1 to 4, so the reference to Rate inside Total must change from 3
// to 1.
TEST(Biff5Names, NamesAreNumberedAnewAndShareTheirSheetReferences) {
  const CodePageText text(1252);
  Biff5Names names;
  names.Add(Name5("Outside", "3a 0200 0000000000000000 0000 0000 0000 00"), text);  // another workbook: out
  names.Add(Name5("Uses", "23 0100 000000000000000000000000"), text);              // uses Outside: out
  names.Add(Name5("Rate", "1f000000000000e03f"), text);
  names.Add(Name5("Total", "3b ffff 0000000000000000 0100 0100 0000 0200 00 00  23 0300 000000000000000000000000 05"),
            text);
  names.Add(Name5("Local", "3a ffff 0000000000000000 0100 0100 0300 01", 2), text);
  names.Add(Name5("Far", "3a ffff 0000000000000000 0500 0500 0000 00"), text);  // no sheet 6: out
  names.Add(Name5("\x06", "3b ffff 0000000000000000 0000 0000 0000 0900 00 03", 1, 0x0020), text);  // Print_Area

  std::set<std::string> left_out;
  // With three sheets, the sheet numbers of 3-D references run from 0 to 2, which is why Far, on
  // sheet 5, goes. Finish comes after the last Add, since a name may depend on any other.
  const std::vector<Biff5Names::Record> records = names.Finish(3, left_out);
  EXPECT_EQ(left_out, (std::set<std::string>{
                          "name \"Outside\" (its formula refers to another workbook)",
                          "name \"Uses\" (its formula refers to the name \"Outside\", which is left out)",
                          "name \"Far\" (its formula refers to a sheet that is gone)",
                      }));
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0].id, 0x01AE);
  EXPECT_EQ(HexText(records[0].body), "03000104");  // the local SUPBOOK of 3 sheets
  EXPECT_EQ(records[1].id, 0x0017);
  // Two entries of workbook, first sheet and last sheet, in order of first use. Total and Local
  // both refer to sheet 1 and share entry 0; the built-in name's sheet 0 is entry 1. Names left
  // out add no entry.
  EXPECT_EQ(HexText(records[1].body), "0200" "000001000100" "000000000000");
  const std::vector<std::pair<std::u16string, std::string>> expected = {
      {u"Rate", "1f000000000000e03f"},
      {u"Total", "3b00000000020000000000" "2301000000" "05"},  // Rate is now name 1
      {u"Local", "3a000003000100"},
      {u"\x06", "3b01000000090000000300"},
  };
  // The names start at record 2, behind the two records that carry the references.
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[2 + i].id, 0x0018);
    const auto [name, formula] = NameAndFormula(records[2 + i].body);
    EXPECT_EQ(name, expected[i].first);
    EXPECT_EQ(HexText(formula), expected[i].second);
  }
  EXPECT_EQ(GetU16(records[4].body.data() + 8), 2);  // Local keeps its sheet
  EXPECT_EQ(records[5].body[14], 0);                  // a built-in code stays one 8-bit character
  EXPECT_EQ(GetU16(records[5].body.data()), 0x0020);
}

TEST(Biff5Names, NamesThroughTheCodePageAndWithoutReferences) {
  const CodePageText text(1251);
  Biff5Names names;
  names.Add(Name5("\xC4\xE0", "1e0100"), text);
  std::set<std::string> left_out;
  const std::vector<Biff5Names::Record> records = names.Finish(1, left_out);
  EXPECT_TRUE(left_out.empty());
  ASSERT_EQ(records.size(), 1u);  // no 3-D reference: no SUPBOOK, no EXTERNSHEET
  EXPECT_EQ(NameAndFormula(records[0].body).first, u"\u0414\u0430");
  // Without any names there is nothing to write, not even the reference records.
  EXPECT_TRUE(Biff5Names().Finish(1, left_out).empty());
}

// The sheet a name belongs to counts from 1, with 0 for global, so 4 is past the last of three
// sheets. The formula is a plain constant, which leaves the scope as the only reason.
TEST(Biff5Names, ANameLocalToAMissingSheetIsLeftOut) {
  const CodePageText text(1252);
  Biff5Names names;
  names.Add(Name5("Lost", "1e0100", 4), text);
  std::set<std::string> left_out;
  EXPECT_TRUE(names.Finish(3, left_out).empty());
  EXPECT_EQ(left_out, (std::set<std::string>{"name \"Lost\" (it belongs to a sheet that is gone)"}));
}

// A and B refer to names added after them, so whether they stay is known only once C has been
// judged. Each message gives the direct cause: A blames B, not C.
TEST(Biff5Names, NamesThatUseANameLeftOutGoAlongAnyChain) {
  const CodePageText text(1252);
  Biff5Names names;
  names.Add(Name5("A", "23 0200 000000000000000000000000"), text);  // uses B
  names.Add(Name5("B", "23 0300 000000000000000000000000"), text);  // uses C
  names.Add(Name5("C", "3a 0100 0000000000000000 0000 0000 0000 00"), text);
  names.Add(Name5("D", "23 0500 000000000000000000000000"), text);  // uses E, which stays
  names.Add(Name5("E", "1e0100"), text);
  names.Add(Name5("F", "23 0900 000000000000000000000000"), text);  // no name 9
  names.Add(Name5("", "1e0100"), text);
  names.Add(Name5("", "1e0100", 0, 0x0020), text);  // a built-in name without its code
  std::set<std::string> left_out;
  const std::vector<Biff5Names::Record> records = names.Finish(1, left_out);
  // Six names are left out but five messages remain, because the two empty names give the same
  // text and the set keeps it once.
  EXPECT_EQ(left_out, (std::set<std::string>{
                          "name \"A\" (its formula refers to the name \"B\", which is left out)",
                          "name \"B\" (its formula refers to the name \"C\", which is left out)",
                          "name \"C\" (its formula refers to another workbook)",
                          "name \"F\" (its formula refers to a name that is missing)",
                          "name \"\" (it has no valid name)",
                      }));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(NameAndFormula(records[0].body).first, u"D");
  EXPECT_EQ(HexText(NameAndFormula(records[0].body).second), "2302000000");  // E is now name 2
}

// The full body takes 14 + 4 + 3 = 21 bytes, plus one byte of menu text. The cuts end inside the
// fixed fields (13 bytes) and inside the formula (20); the third body has 22 bytes where its
// lengths ask for 23. Add itself must throw, before Finish is reached.
TEST(Biff5Names, ABodyShorterThanItsFieldsIsRefused) {
  const CodePageText text(1252);
  Bytes whole = Name5("Name", "1e0100");
  whole.push_back(0);
  whole[10] = 2;  // a menu text of two bytes, of which one is there
  for (const Bytes& body : {Bytes(whole.begin(), whole.begin() + 13), Bytes(whole.begin(), whole.begin() + 20),
                            whole}) {
    SCOPED_TRACE(body.size());
    Biff5Names names;
    EXPECT_THROW(names.Add(body, text), XlsError);
  }
}

}  // namespace
}  // namespace xls::biff
