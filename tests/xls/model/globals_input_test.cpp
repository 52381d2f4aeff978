// Hand-built globals sections: bad input and the record kinds the template
// does not have (references, names, drawing group, template flag).
#include <gtest/gtest.h>

#include <string>

#include "tests/xls/model/record_stream.h"
#include "xls/common/xls_error.h"
#include "xls/model/workbook_globals.h"

namespace xls::model {
namespace {

using test::Cat;
using test::Rec;

// Loads into a throwaway section and turns the outcome into text: the message of an XlsError, or
// an empty string when the load succeeds. Exceptions of other types are not caught and fail the
// calling test.
std::string LoadError(const std::vector<uint8_t>& stream) {
  WorkbookGlobals globals;
  try {
    test::LoadGlobals(stream, globals);
  } catch (const XlsError& e) {
    return e.what();
  }
  return "";
}

TEST(GlobalsInputTest, BadSectionsFailWithTheirMessages) {
  const std::string kInvalid = "Error reading Excel records. File invalid";
  // Several cases claim more than they hold. The sheet name announces 9 characters and has one,
  // the EXTERNSHEET announces 3 references (18 bytes) and has 6 bytes after its count, and the
  // truncated record announces 0x20 = 32 bytes with 3 left in the stream.
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    std::string message;  // a prefix of the message
  } cases[] = {
      {"BOF inside the globals", Cat({test::BofGlobals(), test::BoundSheet("A"), test::BofGlobals(), test::Eof()}),
       kInvalid},
      {"EXTERNNAME before any SUPBOOK", Cat({test::BofGlobals(), Rec(0x0023, {0, 0, 0, 0, 0, 1, 0, 'x'}), test::Eof()}),
       kInvalid},
      {"duplicate sheet names",
       Cat({test::BofGlobals(), test::BoundSheet("Sheet1"), test::BoundSheet("Sheet1"), test::Eof()}),
       "Sheet name already exists: Sheet1"},
      {"BOUNDSHEET too short", Cat({test::BofGlobals(), Rec(0x0085, {0, 0, 0}), test::Eof()}), kInvalid},
      {"sheet name past the body", Cat({test::BofGlobals(), Rec(0x0085, {0, 0, 0, 0, 0, 0, 9, 0, 'A'}), test::Eof()}),
       "Error reading record"},
      {"EXTERNSHEET count past the body", Cat({test::BofGlobals(), Rec(0x0017, {3, 0, 0, 0, 0, 0, 0, 0}), test::Eof()}),
       "Error reading record"},
      {"truncated record", Cat({test::BofGlobals(), {0x85, 0x00, 0x20, 0x00, 0, 0, 0}}), "End of stream reached"},
  };
  for (const Case& c : cases) {
    const std::string message = LoadError(c.stream);
    // Only the start of the message is compared, so a longer text with details still passes. A
    // load that wrongly succeeds gives an empty message, which matches none of the expected
    // prefixes.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.name << ": " << message;
  }
}

TEST(GlobalsInputTest, MissingEofEndsTheSectionAndSavingNeedsBofAndEof) {
  WorkbookGlobals globals;
  try {
    test::SaveGlobals(globals);
    // Reached only if saving an unloaded section did not throw. FAIL leaves the test at once, so
    // the load below does not run in that case.
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "A section of the workbook is not loaded");
  }
  // The reader makes up an end header when the stream runs out.
  test::LoadGlobals(Cat({test::BofGlobals(), test::BoundSheet("A")}), globals);
  // The made-up end header counts as the closing EOF, so the same object that refused to save
  // above now holds a complete section and can be written.
  EXPECT_EQ(globals.SheetCount(), 1);
  EXPECT_EQ(globals.TotalSize(), static_cast<int64_t>(test::SaveGlobals(globals).size()));
}

TEST(GlobalsInputTest, ReferencesNamesDrawingGroupAndFlags) {
  const std::vector<uint8_t> sup_book = Rec(0x01AE, {2, 0, 0x01, 0x04});
  const std::vector<uint8_t> extern_name1 = Rec(0x0023, {0, 0, 0, 0, 0, 0, 1, 0, 'a'});
  const std::vector<uint8_t> extern_name2 = Rec(0x0223, {0, 0, 0, 0, 0, 0, 1, 0, 'b'});
  // One reference: book index 0, first sheet 1, last sheet 1. It is expected back as ExternRef{0,
  // 1, 1}.
  const std::vector<uint8_t> extern_sheet = Rec(0x0017, {1, 0, 0, 0, 1, 0, 1, 0});
  const std::vector<uint8_t> name = Rec(0x0018, {0x20, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x06});
  const std::vector<uint8_t> drawing = Rec(0x00EB, {1, 2, 3, 4});
  const std::vector<uint8_t> drawing_more = Rec(0x003C, {5, 6});
  const std::vector<uint8_t> code_name = Rec(0x01BA, {4, 0, 0, 'B', 'o', 'o', 'k'});
  const std::vector<uint8_t> country = Rec(0x008C, {86, 0, 86, 0});
  // The records are deliberately not in the order in which they are saved: the country record
  // stands between a BOUNDSHEET and the references, and sheet B comes after the EXTERNSHEET. The
  // expected output below has both sheets together, after the country record and before the
  // references.
  const std::vector<uint8_t> stream =
      Cat({test::BofGlobals(), Rec(0x0060, {}), code_name, Rec(0x00D3, {}), test::BoundSheet("A"), country, sup_book,
           extern_name1, extern_name2, extern_sheet, test::BoundSheet("B"), name, drawing, drawing_more, test::Eof()});
  WorkbookGlobals globals;
  test::LoadGlobals(stream, globals);
  // The records 0x0060 and 0x00D3 have empty bodies, so their mere presence has to set the
  // template and macro flags.
  EXPECT_TRUE(globals.IsXltTemplate());
  EXPECT_TRUE(globals.HasMacro());
  EXPECT_EQ(globals.CodeName(), "Book");
  EXPECT_EQ(globals.references().LocalSupBook(), 0);
  ASSERT_EQ(globals.references().ExternRefs().size(), 1u);
  EXPECT_EQ(globals.references().ExternRefs()[0], (ExternRef{0, 1, 1}));
  globals.sst().FixRefs();

  const std::vector<uint8_t> saved = test::SaveGlobals(globals);
  EXPECT_EQ(globals.TotalSize(), static_cast<int64_t>(saved.size()));
  // BOF, TEMPLATE (empty), kept records, BOUNDSHEETs, references, NAME,
  // drawing group, SST, EXTSST, EOF.
  const std::vector<uint8_t> head = Cat({test::BofGlobals(), Rec(0x0060, {}), code_name, Rec(0x00D3, {}), country,
                                         test::BoundSheet("A"), test::BoundSheet("B"), sup_book, extern_name1,
                                         extern_name2, extern_sheet, name, drawing, drawing_more});
  // Only the front part is compared, since SST, EXTSST and EOF follow it. The size check also
  // keeps the iterator range below inside `saved`.
  ASSERT_GT(saved.size(), head.size());
  EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + static_cast<long>(head.size())), head);
}

TEST(GlobalsInputTest, ExternSheetSplitsAt1370References) {
  std::vector<uint8_t> body = {0xD0, 0x07};  // 2000
  for (int i = 0; i < 2000; ++i) {
    // The loop index goes into the first-sheet field, low byte first, so all 2000 references
    // differ and a lost or swapped one would show. For i = 1000 the two bytes are E8 03.
    const uint8_t ref[6] = {0, 0, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0, 0};
    body.insert(body.end(), ref, ref + 6);
  }
  WorkbookGlobals globals;
  test::LoadGlobals(Cat({test::BofGlobals(), Rec(0x01AE, {1, 0, 1, 4}), Rec(0x0017, body), test::Eof()}), globals);
  ASSERT_EQ(globals.references().ExternRefs().size(), 2000u);
  // 4 header bytes and the 2-byte count make 6, the references take 12000, and the header of the
  // one CONTINUE adds 4: 12010 in all.
  EXPECT_EQ(globals.references().ExternSheetSize(), 6 + 6 * 2000 + 4);
  const std::vector<uint8_t> saved = test::SaveGlobals(globals);
  EXPECT_EQ(globals.TotalSize(), static_cast<int64_t>(saved.size()));

  // Raw walk: EXTERNSHEET with the total and 1370 references, then a CONTINUE with 630.
  size_t pos = 0;
  std::vector<std::pair<uint16_t, uint16_t>> headers;
  while (pos + 4 <= saved.size()) {
    headers.emplace_back(GetU16(&saved[pos]), GetU16(&saved[pos + 2]));
    if (headers.back().first == 0x0017) {
      // The count in the first record is the total of 2000, not the 1370 references that fit into
      // that record.
      EXPECT_EQ(GetU16(&saved[pos + 4]), 2000);
    }
    pos += 4 + headers.back().second;
  }
  // The first body holds the count and 1370 references, 2 + 6 * 1370 = 8222 bytes. The other 630
  // take 6 * 630 = 3780 bytes in the CONTINUE, which has no count of its own.
  const auto sheet = std::find(headers.begin(), headers.end(), std::make_pair(uint16_t{0x0017}, uint16_t{8222}));
  ASSERT_NE(sheet, headers.end());
  EXPECT_EQ(*(sheet + 1), std::make_pair(uint16_t{0x003C}, uint16_t{3780}));

  WorkbookGlobals again;
  test::LoadGlobals(saved, again);
  // Loading the split form must join both parts into the same list that came from the single
  // oversized record.
  EXPECT_EQ(again.references().ExternRefs(), globals.references().ExternRefs());
}

}  // namespace
}  // namespace xls::model
