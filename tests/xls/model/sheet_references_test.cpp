// The globals' sheet numbers that follow sheets when they move: the local
// SUPBOOK's count, the EXTERNSHEET references of this workbook and the sheet
// scope of names; in both directions, so that deleting sheets can use it.
#include <gtest/gtest.h>

#include "tests/xls/model/record_stream.h"
#include "xls/common/xls_error.h"
#include "xls/model/workbook_globals.h"

namespace xls::model {
namespace {

using test::BofGlobals;
using test::BoundSheet;
using test::Cat;
using test::Eof;
using test::Rec;

// NAME body: options, key, name length, formula size, 0, scope, 4 text
// lengths, option byte, name.
std::vector<uint8_t> Name(uint8_t scope, char letter) {
  return Rec(0x0018, {0, 0, 0, 1, 0, 0, 0, 0, scope, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(letter)});
}

std::vector<uint8_t> Globals() {
  return Cat({BofGlobals(), BoundSheet("A"), BoundSheet("B"), BoundSheet("C"), BoundSheet("D"),
              // An external workbook, then this one with its four sheets.
              Rec(0x01AE, {0x02, 0x00, 0x03, 0x00, 0x00, 'x', 'l', 's', 0x01, 0x00, 0x00, 'S'}),
              Rec(0x01AE, {0x04, 0x00, 0x01, 0x04}),
              // (external 0-1), (local 1-3), (local deleted), (local 0-0), (local 3-3)
              Rec(0x0017, {5, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 3, 0, 1, 0, 0xFE, 0xFF, 0xFE, 0xFF,
                           1, 0, 0, 0, 0, 0, 1, 0, 3, 0, 3, 0}),
              Name(0, 'G'), Name(1, 'P'), Name(2, 'Q'), Name(4, 'R'),
              Rec(0x0018, {0, 0, 0}),  // too short to hold a scope: left alone
              Eof()});
}

struct Shift {
  int position;
  int delta;
  uint16_t local_count;
  std::vector<ExternRef> refs;
  std::vector<uint16_t> scopes;
};

class SheetReferencesTest : public ::testing::TestWithParam<Shift> {};

TEST_P(SheetReferencesTest, FollowTheirSheets) {
  const Shift s = GetParam();
  WorkbookGlobals globals;
  test::LoadGlobals(Globals(), globals);
  globals.ShiftSheetReferences(s.position, s.delta);
  References& references = globals.references();
  EXPECT_EQ(references.SupBook(1)->SheetCount(), s.local_count);
  EXPECT_EQ(references.SupBook(0)->SheetCount(), 2);  // the external one keeps its count
  EXPECT_EQ(references.ExternRefs(), s.refs);
  std::vector<uint16_t> scopes;
  for (int i = 0; i < 4; ++i) scopes.push_back(GetU16(globals.Names()[i]->Body(), 8));
  EXPECT_EQ(scopes, s.scopes);
  EXPECT_EQ(globals.Names()[4]->DataSize(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Shifts, SheetReferencesTest,
    ::testing::Values(
        // Two sheets inserted before the first: every local reference and scope moves.
        Shift{0, 2, 6, {{0, 0, 1}, {1, 3, 5}, {1, 0xFFFE, 0xFFFE}, {1, 2, 2}, {1, 5, 5}}, {0, 3, 4, 6}},
        // One inserted before the third sheet: a range across it grows.
        Shift{2, 1, 5, {{0, 0, 1}, {1, 1, 4}, {1, 0xFFFE, 0xFFFE}, {1, 0, 0}, {1, 4, 4}}, {0, 1, 2, 5}},
        // Appended after the last: only the count.
        Shift{4, 1, 5, {{0, 0, 1}, {1, 1, 3}, {1, 0xFFFE, 0xFFFE}, {1, 0, 0}, {1, 3, 3}}, {0, 1, 2, 4}},
        // The third sheet deleted: what followed it moves back.
        Shift{3, -1, 3, {{0, 0, 1}, {1, 1, 2}, {1, 0xFFFE, 0xFFFE}, {1, 0, 0}, {1, 2, 2}}, {0, 1, 2, 3}}));

TEST(SheetReferences, AShiftBeforeTheFirstSheetIsRefused) {
  WorkbookGlobals globals;
  test::LoadGlobals(Globals(), globals);
  EXPECT_THROW(globals.ShiftSheetReferences(1, -2), XlsError);
  EXPECT_THROW(globals.ShiftSheetReferences(-1, 1), XlsError);
  EXPECT_EQ(globals.references().SupBook(1)->SheetCount(), 4);  // nothing changed
}

}  // namespace
}  // namespace xls::model
