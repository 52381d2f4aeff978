// Cell storage: setters, getters, RK encoding, the block writer and its sizes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/xls/hex_bytes.h"
#include "xls/biff/blank_record.h"
#include "xls/biff/bool_err_record.h"
#include "xls/biff/label_records.h"
#include "xls/biff/mul_blank_record.h"
#include "xls/biff/mul_rk_record.h"
#include "xls/biff/number_record.h"
#include "xls/biff/record_factory.h"
#include "xls/biff/rk_record.h"
#include "xls/biff/row_record.h"
#include "xls/common/byte_stream.h"
#include "xls/common/little_endian.h"
#include "xls/common/xls_error.h"
#include "xls/model/cell_record_list.h"
#include "xls/model/cells.h"
#include "xls/model/col_info_list.h"
#include "xls/model/sst.h"

namespace xls::model {
namespace {

using ::testing::ElementsAreArray;

using test_support::Hex;

// Drives a sheet's cell table through its public calls and checks both the bytes it writes and the
// values it reads back. Cells enter through the cell list, which picks a record kind for the
// value, or as loaded records. The fixture then numbers the strings, settles the rows, computes
// the size and writes, and the result is cut into records that the tests index: DIMENSIONS first,
// then ROW records, then cells. Text cells count references in the shared string table, which
// shows whether replaced or freed cells let go. An XF of -1 leaves the format to the cell list.
CellValue Value(Variant v, int xf = -1) {
  CellValue value;
  value.value = std::move(v);
  value.xf = xf;
  return value;
}

// A record as it appears in a written stream.
struct Written {
  uint16_t id;
  std::vector<uint8_t> body;
};

// Steps from header to header: two bytes of id, two of body size, both little-endian, then the
// body. A ROW record with a 16-byte body therefore moves the position by 20. One to three stray
// bytes at the end cannot form a header, so the loop stops and the final comparison reports them.
std::vector<Written> SplitRecords(const std::vector<uint8_t>& bytes) {
  std::vector<Written> records;
  size_t pos = 0;
  while (pos + 4 <= bytes.size()) {
    const uint16_t id = GetU16(bytes.data() + pos);
    const uint16_t size = GetU16(bytes.data() + pos + 2);
    records.push_back({id, std::vector<uint8_t>(bytes.begin() + static_cast<long>(pos) + 4,
                                                bytes.begin() + static_cast<long>(pos) + 4 + size)});
    pos += 4 + size;
  }
  EXPECT_EQ(pos, bytes.size());
  return records;
}

class CellsTest : public ::testing::Test {
 protected:
  // Writes the table after the string table has numbered its strings, and
  // checks that the size computed beforehand equals the bytes written.
  std::vector<uint8_t> Save() {
    // The numbering has to come before the cells are written, because a text cell's record holds
    // the number of its string. The bytes of the string table itself are thrown away; the tests
    // look at the sheet's bytes.
    sst_.FixRefs();
    MemoryWriter sst_bytes;
    sst_.SaveToStream(sst_bytes);
    cells_.FixRows();
    // The size is taken after the rows are settled and before anything is written, since it must
    // predict the stream length and not measure it. TotalSize is compared as well, so the
    // remembered total has to agree with the returned one.
    const int64_t size = cells_.FixTotalSize(true);
    MemoryWriter writer;
    cells_.SaveToStream(writer);
    EXPECT_EQ(size, writer.Position());
    EXPECT_EQ(cells_.TotalSize(), writer.Position());
    return writer.Take();
  }
  std::vector<Written> SaveRecords() { return SplitRecords(Save()); }

  CellList& cell_list() { return cells_.cell_list(); }
  RowRecordList& rows() { return cells_.row_list(); }

  SST sst_;
  ColInfoList columns_;
  // Declared last so that it is built after the string table and the columns it is given, and
  // destroyed before them. Text cells hand their references back to the string table on
  // destruction, so that table must still exist then.
  Cells cells_{sst_, columns_};
};

// An RK is 32 bits: bit 0 means the value is divided by 100, bit 1 marks an integer in the upper
// 30 bits, and without bit 1 the upper 30 bits are the top of a double. 524289 needs 19 fraction
// bits where the double form has 18, so it becomes an integer: 0x80001 << 2 = 0x00200004, plus 2
// gives 0x00200006. 12345.67 is stored as 1234567 with both bits set: 0x004B5A1C + 3.
TEST(RKEncodingTest, TableOfValues) {
  struct Case {
    double value;
    bool is_rk;
    uint32_t rk;
  };
  // The limits matter here. 536870911 is 2^29 - 1, the largest 30-bit signed integer, while
  // 536870913 is too large for that and has too many significant bits for the double form.
  // -536870912 and 1.0 would fit as integers but come out as doubles, so the double form takes
  // precedence.
  const Case cases[] = {
      {1.0, true, 0x3FF00000},       {0.1, true, 0x40240001},       {0.01, true, 0x3FF00001},
      {524289, true, 0x00200006},    {536870911, true, 0x7FFFFFFE}, {536870913, false, 0},
      {123456789, true, 0x1D6F3456}, {12345.67, true, 0x004B5A1F},  {3.14159, false, 0},
      {-1.0, true, 0xBFF00000},      {-536870911, true, 0x80000006}, {-536870912, true, 0xC1C00000}, {0.0, true, 0},
  };
  for (const Case& c : cases) {
    uint32_t rk = 0;
    EXPECT_EQ(biff::EncodeRK(c.value, rk), c.is_rk) << c.value;
    if (c.is_rk) {
      EXPECT_EQ(rk, c.rk) << c.value;
      // Compared for exact equality: a value accepted as RK must decode to the very same double,
      // or saving a sheet would alter its numbers.
      EXPECT_EQ(biff::DecodeRK(rk), c.value) << c.value;
    }
  }
}

TEST(RKEncodingTest, DecodesBothFormsAndTheHundredth) {
  EXPECT_EQ(biff::DecodeRK(0x00000006), 1.0);          // integer 1
  // The shift by two has to carry the sign; filling with zeros would turn this into 1073741823.
  EXPECT_EQ(biff::DecodeRK(0xFFFFFFFE), -1.0);         // integer -1, sign kept
  EXPECT_EQ(biff::DecodeRK(0x00000007), 0.01);         // integer 1 / 100
  EXPECT_EQ(biff::DecodeRK(0x3FF00001), 0.01);         // float 1 / 100
  EXPECT_EQ(biff::DecodeRK(0x3FF00003 & ~2u), 0.01);   // bits 0-1 ignored in the float form
}

// The columns are spaced two apart so that the RK cells have no direct neighbour and stay single
// records. In the bodies, row, column and XF take two bytes apiece, which puts the value at offset
// 6.
TEST_F(CellsTest, NumbersBecomeRKOrNumberRecords) {
  cell_list().SetValueX2(0, 0, Value(Variant::Number(1.0)));
  cell_list().SetValueX2(0, 2, Value(Variant::Number(536870913)));
  cell_list().SetValueX2(0, 4, Value(Variant::Number(3.14159)));
  cell_list().SetValueX2(0, 6, Value(Variant::Number(524289)));
  const auto records = SaveRecords();
  ASSERT_EQ(records.size(), 6u);  // DIMENSIONS, ROW, 4 cells
  EXPECT_EQ(records[2].id, biff::RKRecord::kId);
  EXPECT_EQ(GetU32(records[2].body.data() + 6), 0x3FF00000u);
  EXPECT_EQ(records[3].id, biff::NumberRecord::kId);
  EXPECT_EQ(GetDouble(records[3].body.data() + 6), 536870913.0);
  EXPECT_EQ(records[4].id, biff::NumberRecord::kId);
  EXPECT_EQ(GetDouble(records[4].body.data() + 6), 3.14159);
  EXPECT_EQ(records[5].id, biff::RKRecord::kId);
  EXPECT_EQ(GetU32(records[5].body.data() + 6), 0x00200006u);
  EXPECT_EQ(cell_list().GetValue(0, 4).value, Variant::Number(3.14159));
  EXPECT_EQ(cell_list().GetValue(0, 6).value, Variant::Number(524289));
}

// The two date systems lie 1462 days apart: 45000.5 - 1462 = 43538.5. The shift needs both a
// DateTime value and the flag, as the other two cells show, and a date reads back as a plain
// number.
TEST_F(CellsTest, DateTimesMoveToThe1904SystemOtherNumbersDoNot) {
  cell_list().SetValueX2(0, 0, Value(Variant::DateTime(45000.5)), true);
  cell_list().SetValueX2(0, 1, Value(Variant::Number(45000.5)), true);
  cell_list().SetValueX2(0, 2, Value(Variant::DateTime(45000.5)), false);
  EXPECT_EQ(cell_list().GetValue(0, 0).value, Variant::Number(43538.5));
  EXPECT_EQ(cell_list().GetValue(0, 1).value, Variant::Number(45000.5));
  EXPECT_EQ(cell_list().GetValue(0, 2).value, Variant::Number(45000.5));
}

TEST_F(CellsTest, WorkedExampleWritesExactly108Bytes) {
  cell_list().SetValueX2(0, 0, Value(Variant::Text("abc"), 15));
  cell_list().SetValueX2(0, 1, Value(Variant::Number(1.0), 15));
  cell_list().SetValueX2(0, 2, Value(Variant::Number(2.0), 15));
  cell_list().SetValueX2(1, 0, Value(Variant(), 21));
  cell_list().SetValueX2(1, 1, Value(Variant(), 21));
  // With 4 header bytes per record the sum is 18 for DIMENSIONS, 20 + 20 for the two ROWs, 14 for
  // the text, 22 for the MULRK holding 1.0 and 2.0, and 14 for the MULBLANK: 108. The upper bounds
  // in DIMENSIONS are one past the last used row and column, so cells in rows 0-1 and columns 0-2
  // give 2 and 3.
  const std::vector<uint8_t> expected = Hex(
      "00 02 0E 00 00 00 00 00 02 00 00 00 00 00 03 00 00 00"
      "08 02 10 00 00 00 00 00 03 00 FF 00 00 00 00 00 00 01 0F 00"
      "08 02 10 00 01 00 00 00 02 00 FF 00 00 00 00 00 00 01 0F 00"
      "FD 00 0A 00 00 00 00 00 0F 00 00 00 00 00"
      "BD 00 12 00 00 00 01 00 0F 00 00 00 F0 3F 0F 00 00 00 00 40 02 00"
      "BE 00 0A 00 01 00 00 00 15 00 15 00 01 00");
  ASSERT_EQ(expected.size(), 108u);
  EXPECT_THAT(Save(), ElementsAreArray(expected));
}

TEST_F(CellsTest, ThreeLetterTextOnEmptySheetCreatesRowAndLabel) {
  cell_list().SetValueX2(0, 0, Value(Variant::Text("abc")));
  ASSERT_TRUE(rows().HasRow(0));
  const biff::RowRecord& row = rows().Items(0);
  EXPECT_EQ(row.MinCol(), 0);
  // The upper end of a row's span is exclusive: one cell in column 0 gives 0 to 1.
  EXPECT_EQ(row.MaxCol(), 1);
  EXPECT_EQ(row.Height(), 255);
  EXPECT_EQ(row.Options(), 0x0100);
  EXPECT_EQ(row.XF(), 15);
  const CellValue read = cell_list().GetValue(0, 0);
  EXPECT_EQ(read.value, Variant::Text("abc"));
  EXPECT_EQ(read.xf, 15);
  EXPECT_FALSE(read.is_formula);
}

// XF 15 is the default at this position, so an empty value carrying 15 says nothing new and is
// dropped just like one with -1. XF 21 differs from the default and has to survive in a BLANK
// record, even though the value given was an empty text.
TEST_F(CellsTest, EmptyValuesLeaveABlankOnlyForAFormatOfTheirOwn) {
  cell_list().SetValueX2(3, 3, Value(Variant::Text(""), -1));
  cell_list().SetValueX2(3, 4, Value(Variant(), 15));
  EXPECT_EQ(cell_list().Count(), 0);
  EXPECT_EQ(rows().Count(), 0);  // trimmed again: nothing at the end of the sheet
  cell_list().SetValueX2(3, 5, Value(Variant::Text(""), 21));
  const CellValue read = cell_list().GetValue(3, 5);
  EXPECT_EQ(read.xf, 21);
  EXPECT_TRUE(read.value.IsEmpty());
  EXPECT_EQ(cell_list().Items(3)[0].Id(), biff::BlankRecord::kId);
}

TEST_F(CellsTest, ClearingTrimsTrailingRowsAndNarrowsMiddleRows) {
  cell_list().SetValueX2(0, 1, Value(Variant::Number(1)));
  cell_list().SetValueX2(0, 4, Value(Variant::Number(2)));
  cell_list().SetValueX2(5, 2, Value(Variant::Number(3)));
  cell_list().SetValueX2(9, 0, Value(Variant::Number(4)));
  // Clearing a cell in the middle: the span follows the remaining cells.
  cell_list().SetValueX2(0, 1, Value(Variant()));
  EXPECT_EQ(rows().Items(0).MinCol(), 4);
  EXPECT_EQ(rows().Items(0).MaxCol(), 5);
  // Clearing the only cell of the last row trims every empty row up to row 5.
  cell_list().SetValueX2(9, 0, Value(Variant()));
  // Count is the index of the last row plus one, not the number of rows in use: cells remain in
  // rows 0 and 5, and the count is 6.
  EXPECT_EQ(rows().Count(), 6);
  EXPECT_EQ(cell_list().Count(), 6);
  EXPECT_TRUE(rows().HasRow(5));
}

// Clearing a position that held nothing still creates a ROW record for row 3, because row 10 lies
// behind it and the trimming at the end of the sheet does not reach it. That unmodified row is
// written too, and so it pulls the first row in DIMENSIONS down from 10 to 3.
TEST_F(CellsTest, ClearingAnEmptyMiddlePositionLeavesAStandardRow) {
  cell_list().SetValueX2(10, 0, Value(Variant::Number(1)));
  cell_list().SetValueX2(3, 0, Value(Variant()));
  ASSERT_TRUE(rows().HasRow(3));
  EXPECT_FALSE(rows().Items(3).IsModified());
  const auto records = SaveRecords();
  EXPECT_EQ(GetU32(records[0].body.data()), 3u);  // DIMENSIONS first row lowered to 3
  EXPECT_EQ(records[1].id, biff::RowRecord::kId);
  EXPECT_EQ(GetU16(records[1].body.data()), 3);
}

TEST_F(CellsTest, ReplacingTextByNumberKeepsTheFormatAndReleasesTheString) {
  cell_list().SetValueX2(2, 2, Value(Variant::Text("gone"), 33));
  const int64_t entry = dynamic_cast<biff::LabelSSTRecord&>(cell_list().Items(2)[0]).SSTEntry();
  EXPECT_EQ(sst_.RefCount(entry), 1u);
  // No XF is passed, so the cell keeps the 33 it had; the default of 15 applies to positions
  // without a cell. The record changes from LABELSST to a number kind, and the old one must give
  // back its single reference on the way.
  cell_list().SetValueX2(2, 2, Value(Variant::Number(7)));
  EXPECT_EQ(sst_.RefCount(entry), 0u);
  const CellValue read = cell_list().GetValue(2, 2);
  EXPECT_EQ(read.xf, 33);
  EXPECT_EQ(read.value, Variant::Number(7));
}

TEST_F(CellsTest, DefaultFormatComesFromRowThenColumn) {
  // Column 4 gets XF 40, its neighbour has no entry and falls back to 15. A row with an XF of its
  // own wins over the column, hence 50 at row 7, column 4.
  columns_.Insert(0, ColInfo{4, 3000, 40, 0});
  EXPECT_EQ(cell_list().DefaultXF(0, 4), 40);
  EXPECT_EQ(cell_list().DefaultXF(0, 5), 15);
  rows().AddRow(7);
  rows().Items(7).SetXF(50);
  EXPECT_EQ(cell_list().DefaultXF(7, 4), 50);
  // An empty value with the column's XF is no cell; with another XF it is.
  cell_list().SetValueX2(0, 4, Value(Variant(), 40));
  // An XF of -1 on reading means that no cell exists at the position.
  EXPECT_EQ(cell_list().GetValue(0, 4).xf, -1);
  // Here 15 is no longer the default, since the column says 40, so the empty value needs a BLANK
  // to record the difference.
  cell_list().SetValueX2(0, 4, Value(Variant(), 15));
  EXPECT_EQ(cell_list().GetValue(0, 4).xf, 15);
}

TEST_F(CellsTest, SetFormatChangesACellInPlaceOrLeavesABlank) {
  cell_list().SetValueX2(1, 1, Value(Variant::Number(5)));
  cell_list().SetFormat(1, 1, 22);
  EXPECT_EQ(cell_list().GetValue(1, 1).xf, 22);
  EXPECT_EQ(cell_list().GetValue(1, 1).value, Variant::Number(5));
  // On an empty position the default format leaves nothing behind, while 23 differs from it and
  // creates a cell. On an occupied position, as above, the value stays and the XF alone changes.
  cell_list().SetFormat(1, 3, 15);
  EXPECT_EQ(cell_list().GetValue(1, 3).xf, -1);
  cell_list().SetFormat(1, 3, 23);
  EXPECT_EQ(cell_list().GetValue(1, 3).xf, 23);
}

TEST_F(CellsTest, BooleansAndOtherKinds) {
  cell_list().SetValueX2(0, 0, Value(Variant::Boolean(true)));
  cell_list().SetValueX2(0, 1, Value(Variant::Boolean(false)));
  EXPECT_EQ(cell_list().GetValue(0, 0).value, Variant::Boolean(true));
  EXPECT_EQ(cell_list().GetValue(0, 1).value, Variant::Boolean(false));
  // An error value is not stored: the position is cleared.
  cell_list().SetValueX2(0, 1, Value(Variant::Error(ErrorCode::kNA)));
  EXPECT_EQ(cell_list().GetValue(0, 1).xf, -1);
}

// Bytes 6 and 7 of the body are the value and a flag that is 1 for an error. Errors go in and come
// out as text, so the seven names are mapped to codes and back. Setting is strict where loading is
// lenient: an unlisted text throws, an unlisted code in a loaded record is read as the first name.
TEST(BoolErrRecordTest, ValuesAndErrorTexts) {
  auto record = biff::BoolErrRecord::CreateFromData(0, 0, 15);
  const char* texts[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
  const uint8_t codes[] = {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A};
  for (size_t i = 0; i < 7; ++i) {
    record->SetValue(Variant::Text(texts[i]));
    EXPECT_EQ(record->Data()[6], codes[i]);
    EXPECT_EQ(record->Data()[7], 1);
    EXPECT_EQ(record->GetValue(), Variant::Text(texts[i]));
  }
  // An unknown code reads as "#NULL!"; any value but 0 reads as true.
  auto loaded = biff::CreateRecord(biff::BoolErrRecord::kId, Hex("0000 0000 0F00 55 01"));
  EXPECT_EQ(dynamic_cast<biff::CellRecord&>(*loaded).GetValue(), Variant::Text("#NULL!"));
  // This body has nine bytes where eight are needed; the extra one does not stop the record from
  // loading.
  auto loaded_bool = biff::CreateRecord(biff::BoolErrRecord::kId, Hex("0000 0000 0F00 02 00 00"));
  EXPECT_EQ(dynamic_cast<biff::CellRecord&>(*loaded_bool).GetValue(), Variant::Boolean(true));

  try {
    record->SetValue(Variant::Text("#OOPS"));
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "Invalid cell error code: \"#OOPS\"");
  }
  try {
    record->SetValue(Variant::Number(2.5));
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "Invalid cell value: \"2.5\"");
  }
  EXPECT_THROW(record->SetValue(Variant()), XlsError);
}

// The cell list avoids this error by choosing a NUMBER record for such values. A direct caller has
// to make that choice itself, and after a refusal the record must still hold RK 0, not a
// half-encoded number.
TEST(RKRecordTest, RefusesValuesWithoutRKForm) {
  auto record = biff::RKRecord::CreateFromData(0, 0, 15);
  try {
    record->SetValue(Variant::Number(3.14159));
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "Invalid cell value: \"3.14159\"");
  }
  EXPECT_EQ(record->RK(), 0u);
}

TEST_F(CellsTest, OutOfRangePositionsAreRefusedAndChangeNothing) {
  cell_list().SetValueX2(0, 0, Value(Variant::Number(1)));
  struct Case {
    int row;
    int col;
    const char* message;
  };
  // Each case lies one step outside the permitted ranges, rows 0-65535 and columns 0-255. Setting,
  // reading and formatting must refuse them with the same message.
  const Case cases[] = {
      {65536, 0, "Invalid Row (65536)"},
      {-1, 0, "Invalid Row (-1)"},
      {0, 256, "Invalid Column (256)"},
      {0, -1, "Invalid Column (-1)"},
  };
  for (const Case& c : cases) {
    for (int op = 0; op < 3; ++op) {
      try {
        if (op == 0) cell_list().SetValueX2(c.row, c.col, Value(Variant::Number(2)));
        if (op == 1) cell_list().GetValue(c.row, c.col);
        if (op == 2) cell_list().SetFormat(c.row, c.col, 20);
        // Reached when the call did not throw. ADD_FAILURE records this and lets the remaining
        // cases run, where FAIL would leave the test.
        ADD_FAILURE() << c.message;
      } catch (const XlsError& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
  }
  EXPECT_EQ(rows().Count(), 1);
  EXPECT_EQ(cell_list().Count(), 1);
  // DIMENSIONS, one ROW and one RK: the refused calls added neither a row nor a cell.
  EXPECT_EQ(Save().size(), 18u + 20u + 14u);
}

// Asking for an absent row throws instead of creating it, so callers that are unsure test HasRow
// first or add the row.
TEST_F(CellsTest, MissingRowRecordMessage) {
  try {
    rows().Items(4);
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "Missing ROW Record for row 4");
  }
}

TEST_F(CellsTest, JoiningRulesOfTheWriter) {
  // Row 0: RK in columns 1-3 -> one MULRK of body size 24.
  for (int c = 1; c <= 3; ++c) cell_list().SetValueX2(0, c, Value(Variant::Number(c)));
  // Row 1: RK in columns 1 and 3 -> two RK records.
  cell_list().SetValueX2(1, 1, Value(Variant::Number(1)));
  cell_list().SetValueX2(1, 3, Value(Variant::Number(3)));
  // Row 2: RK, NUMBER, RK -> three single records.
  cell_list().SetValueX2(2, 1, Value(Variant::Number(1)));
  cell_list().SetValueX2(2, 2, Value(Variant::Number(3.14159)));
  cell_list().SetValueX2(2, 3, Value(Variant::Number(3)));
  // Row 3: RK then BLANK -> not joined.
  cell_list().SetValueX2(3, 1, Value(Variant::Number(1)));
  cell_list().SetValueX2(3, 2, Value(Variant(), 21));
  // Row 4: BLANK in columns 2-4 -> one MULBLANK of body size 12.
  for (int c = 2; c <= 4; ++c) cell_list().SetValueX2(4, c, Value(Variant(), 21));
  const auto records = SaveRecords();
  std::vector<uint16_t> ids;
  for (const auto& r : records) ids.push_back(r.id);
  // All five rows fall into one block, so their ROW records precede the first cell. The joined
  // bodies hold the row, the first column, the cells and the last column: three RK cells take 4 +
  // 3 * 6 + 2 = 24 bytes, three blanks 4 + 3 * 2 + 2 = 12. A gap or a change of kind ends a run.
  const std::vector<uint16_t> expected = {0x0200, 0x0208, 0x0208, 0x0208, 0x0208, 0x0208, 0x00BD, 0x027E, 0x027E,
                                          0x027E, 0x0203, 0x027E, 0x027E, 0x0201, 0x00BE};
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(records[6].body.size(), 24u);
  EXPECT_EQ(GetU16(records[6].body.data() + 2), 1);   // first column
  EXPECT_EQ(GetU16(records[6].body.data() + 22), 3);  // last column
  EXPECT_EQ(records[14].body.size(), 12u);
}

TEST_F(CellsTest, EmptySheetWritesOnlyDimensions) {
  // Without cells both row bounds are 0, yet the column bound is 1, not 0.
  EXPECT_THAT(Save(), ElementsAreArray(Hex("00 02 0E 00 00000000 00000000 0000 0100 0000")));
}

TEST_F(CellsTest, CellsOnlyInRow40) {
  for (int c = 3; c <= 5; ++c) cell_list().SetValueX2(40, c, Value(Variant::Text("x" + std::to_string(c))));
  const auto records = SaveRecords();
  ASSERT_EQ(records.size(), 5u);
  // Rows 40 to 41, upper bound exclusive. The first column is 0 although the cells start at 3,
  // because DIMENSIONS follows the row's span and not the cells.
  EXPECT_THAT(records[0].body, ElementsAreArray(Hex("28000000 29000000 0000 0600 0000")));
  EXPECT_EQ(records[1].id, 0x0208);
  EXPECT_EQ(GetU16(records[1].body.data()), 40);
  EXPECT_EQ(GetU16(records[1].body.data() + 2), 0);  // a new row's span starts at column 0
  EXPECT_EQ(GetU16(records[1].body.data() + 4), 6);
}

// Rows 0-31 form the first block and rows 32-40 the second. Within a block the ROW records come
// first, then the cells, so a reader meets 32 ROWs, 32 cells, 9 ROWs and 9 cells.
TEST_F(CellsTest, BlocksOf32Rows) {
  for (int r = 0; r <= 40; ++r) cell_list().SetValueX2(r, 0, Value(Variant::Number(r)));
  const auto records = SaveRecords();
  std::vector<uint16_t> ids;
  for (const auto& rec : records) ids.push_back(rec.id);
  std::vector<uint16_t> expected = {0x0200};
  for (int r = 0; r < 32; ++r) expected.push_back(0x0208);
  for (int r = 0; r < 32; ++r) expected.push_back(0x027E);
  for (int r = 32; r <= 40; ++r) expected.push_back(0x0208);
  for (int r = 32; r <= 40; ++r) expected.push_back(0x027E);
  EXPECT_EQ(ids, expected);
}

// A large sheet is written in two halves side by side; the blocks, their
// order and the string numbers must come out as for a small one.
TEST_F(CellsTest, LargeSheetsKeepTheBlocksOf32RowsInOrder) {
  constexpr int kTop = 7;  // blocks count from the first used row
  // The row counts vary the last block: 2047 leaves it one row short, 2048 fills 64 blocks
  // exactly, and 5003 = 156 * 32 + 11 ends with 11 rows.
  for (const int rows : {2047, 2048, 5003}) {
    SCOPED_TRACE(rows);
    cells_.Clear();
    const int bottom = kTop + rows - 1;
    for (int r = kTop; r <= bottom; ++r) {
      // A hundred different texts repeat down the column, so the string number expected in row r
      // is (r - 7) % 100; row 107 is back at 0. A row written out of turn or with another row's
      // string would show up in the check below.
      cell_list().SetValueX2(r, 0, Value(Variant::Text("t" + std::to_string((r - kTop) % 100))));
      cell_list().SetValueX2(r, 1, Value(Variant::Number(r)));
      cell_list().SetValueX2(r, 2, Value(Variant::Number(-r)));
    }
    const auto records = SaveRecords();

    std::vector<std::pair<uint16_t, int>> expected = {{0x0200, -1}};
    for (int block = kTop; block <= bottom; block += 32) {
      const int last = std::min(block + 31, bottom);
      for (int r = block; r <= last; ++r) expected.emplace_back(0x0208, r);
      for (int r = block; r <= last; ++r) {
        expected.emplace_back(0x00FD, r);  // LABELSST
        expected.emplace_back(0x00BD, r);  // MULRK of the two numbers
      }
    }
    std::vector<std::pair<uint16_t, int>> written;
    for (const Written& record : records) {
      // ROW and cell bodies both begin with the row number, which lets one list hold the expected
      // order. DIMENSIONS covers a range of rows, so it gets -1 as a placeholder.
      written.emplace_back(record.id, record.id == 0x0200 ? -1 : GetU16(record.body.data()));
      if (record.id == 0x00FD) {
        const int r = GetU16(record.body.data());
        ASSERT_EQ(GetU32(record.body.data() + 6), static_cast<uint32_t>((r - kTop) % 100)) << "row " << r;
      }
    }
    EXPECT_EQ(written, expected);
  }
}

// A large sheet's rows are freed in two halves once the string table has
// stopped counting (the workbook's tear-down); before that, on one thread,
// each text cell giving its reference back.
TEST_F(CellsTest, FreeingALargeSheetReleasesItsTextsUnlessTheTableStoppedCounting) {
  constexpr int kRows = 5000;
  for (const bool counting : {true, false}) {
    SCOPED_TRACE(counting);
    SST sst;
    int64_t entry = -1;
    {
      // The inner scope destroys the cells while the string table lives on, so its count can be
      // read afterwards. Once counting has stopped, the 5000 references stay as they were.
      Cells cells(sst, columns_);
      for (int r = 0; r < kRows; ++r) {
        cells.cell_list().SetValueX2(r, 0, Value(Variant::Text("same")));
        cells.cell_list().SetValueX2(r, 1, Value(Variant::Number(r)));
      }
      entry = dynamic_cast<biff::LabelSSTRecord&>(cells.cell_list().Items(0)[0]).SSTEntry();
      ASSERT_EQ(sst.RefCount(entry), static_cast<uint32_t>(kRows));
      if (!counting) sst.StopCountingRefs();
    }
    EXPECT_EQ(sst.RefCount(entry), counting ? 0u : static_cast<uint32_t>(kRows));
  }
}

TEST_F(CellsTest, LoadedMulRKIsSplitAndWrittenBackUnchanged) {
  // Row 5, first column 2, three pairs of XF and RK, last column 4. The first two cells both mean
  // 1.0, once as a double and once as the integer 0x00000006. Encoding 1.0 afresh would give
  // 0x3FF00000, so the match at the end requires that loaded RK bits are kept as they are.
  const std::vector<uint8_t> body = Hex("0500 0200 0F00 0000F03F 1000 06000000 1100 01004B00 0400");
  cells_.AddRow(biff::RowRecord::CreateStandard(5));
  auto record = biff::CreateRecord(biff::MulRKRecord::kId, body);
  cells_.AddMultipleCells(dynamic_cast<biff::MultipleValueRecord&>(*record));
  EXPECT_EQ(cell_list().GetValue(5, 2).value, Variant::Number(1.0));
  EXPECT_EQ(cell_list().GetValue(5, 3).value, Variant::Number(1.0));
  EXPECT_EQ(cell_list().GetValue(5, 3).xf, 16);
  EXPECT_EQ(cell_list().GetValue(5, 4).xf, 17);
  const auto records = SaveRecords();
  ASSERT_EQ(records.size(), 3u);
  // The ROW span was widened to cover the cells.
  EXPECT_EQ(GetU16(records[1].body.data() + 2), 0);
  EXPECT_EQ(GetU16(records[1].body.data() + 4), 5);
  EXPECT_EQ(records[2].id, biff::MulRKRecord::kId);
  EXPECT_EQ(records[2].body, body);
}

TEST_F(CellsTest, LoadedMulBlankIsSplit) {
  // Row 1, columns 0-2, with XFs 21 to 23. No ROW record was added beforehand, and the three cells
  // must be stored all the same.
  auto record = biff::CreateRecord(biff::MulBlankRecord::kId, Hex("0100 0000 1500 1600 1700 0200"));
  cells_.AddMultipleCells(dynamic_cast<biff::MultipleValueRecord&>(*record));
  EXPECT_EQ(cell_list().GetValue(1, 0).xf, 21);
  EXPECT_EQ(cell_list().GetValue(1, 2).xf, 23);
  EXPECT_EQ(cell_list().Items(1).Count(), 3);
}

TEST_F(CellsTest, LoadedRowWithNarrowSpanIsWidenedSoEveryCellIsWritten) {
  // A ROW record from a file claiming columns 0-1 while its cells sit in 0-9.
  cells_.AddRow(std::unique_ptr<biff::RowRecord>(static_cast<biff::RowRecord*>(
      biff::CreateRecord(0x0208, Hex("0000 0000 0200 FF00 1234 0000 0001 0F00")).release())));
  // The order 9, 0, 5 is deliberate: no value is read before saving, since a lookup would sort the
  // row. The blanks share an XF but are not in consecutive columns, so three single records follow
  // the ROW.
  for (int c : {9, 0, 5}) {
    auto cell = biff::BlankRecord::CreateFromData(0, c, 21);
    cells_.AddCell(std::move(cell), 0);
  }
  const auto records = SaveRecords();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(GetU16(records[1].body.data() + 4), 10);
  EXPECT_EQ(GetU16(records[1].body.data() + 8), 0);  // reserved word zeroed on load
  // Loaded order is kept until a search sorts the row.
  EXPECT_EQ(GetU16(records[2].body.data() + 2), 9);
  EXPECT_EQ(GetU16(records[0].body.data() + 10), 10);  // DIMENSIONS last column + 1
}

TEST(CellRecordLoadTest, TruncatedAndInconsistentRecordsAreRefused) {
  struct Case {
    uint16_t id;
    std::string body;
    const char* message;
  };
  // Most bodies are cut short of their fixed fields. The longer MULRK and MULBLANK ones have a
  // stray byte instead: two RK cells need 6 + 2 * 6 = 18 bytes and 19 are given, two blanks need
  // 10 and 11 are given. The message shows the id in hex without leading zeros.
  const Case cases[] = {
      {0x0203, "0000 0000 0F00 000000", "Record with ID 0x203 is invalid"},
      {0x00FD, "0000 0000 0F00 000000", "Record with ID 0xfd is invalid"},
      {0x027E, "0000 0000 0F00 00", "Record with ID 0x27e is invalid"},
      {0x0201, "0000 0000 0F", "Record with ID 0x201 is invalid"},
      {0x0205, "0000 0000 0F00 01", "Record with ID 0x205 is invalid"},
      {0x0006, "0000 0000 0F00 0000000000000000", "Record with ID 0x6 is invalid"},
      {0x0208, "0000 00", "Record with ID 0x208 is invalid"},
      {0x00BD, "0000 0000 0F00 00000000", "Record with ID 0xbd is invalid"},
      {0x00BD, "0000 0000 0F00 00000000 1500 00000000 0100 00", "Record with ID 0xbd is invalid"},
      {0x00BE, "0000 0000 0100", "Record with ID 0xbe is invalid"},
      {0x00BE, "0000 0000 0F00 1500 010000", "Record with ID 0xbe is invalid"},
      {0x007D, "0000 0000 0009 0F00", "Record with ID 0x7d is invalid"},
  };
  for (const Case& c : cases) {
    try {
      biff::CreateRecord(c.id, Hex(c.body));
      ADD_FAILURE() << c.message;
    } catch (const XlsError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(CellsTest, CellBeyondTheLastColumnIsRefusedOnLoad) {
  // The column bytes 00 01 read as 256, one past the last column. The record itself is well
  // formed, so creating it succeeds; the range is checked when the cell is added, before anything
  // is stored.
  auto cell = biff::CreateRecord(0x0201, Hex("0000 0001 0F00"));
  try {
    cells_.AddCell(std::unique_ptr<biff::CellRecord>(static_cast<biff::CellRecord*>(cell.release())), 0);
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "Record with ID 0x201 is invalid");
  }
  EXPECT_EQ(cell_list().Count(), 0);
}

TEST_F(CellsTest, ShortRowRecordIsCompletedWithStandardFields) {
  // Six bytes give row 3 and the span 1 to 4. The other ten are filled in, and doing so must not
  // mark the row as modified.
  auto record = biff::CreateRecord(0x0208, Hex("0300 0100 0400"));
  auto* row = dynamic_cast<biff::RowRecord*>(record.get());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->DataSize(), 16);
  EXPECT_EQ(row->MaxCol(), 4);
  EXPECT_EQ(row->Height(), 255);
  EXPECT_EQ(row->Options(), 0x0100);
  EXPECT_FALSE(row->IsModified());
}

TEST_F(CellsTest, SizesMatchTheBytesOfAMixedSheet) {
  // Every kind of cell, joined and single, in many rows; sizes and bytes agree.
  for (int r = 0; r < 200; r += 3) {
    for (int c = 0; c < 40; ++c) {
      // Consecutive columns walk through the kinds, and remainder 6 sets nothing, which leaves a
      // gap in the row.
      switch ((r + c) % 7) {
        case 0: cell_list().SetValueX2(r, c, Value(Variant::Number(r * 100 + c))); break;
        case 1: cell_list().SetValueX2(r, c, Value(Variant::Number(c + 0.123456))); break;
        case 2: cell_list().SetValueX2(r, c, Value(Variant::Text("t" + std::to_string(c % 5)))); break;
        case 3: cell_list().SetValueX2(r, c, Value(Variant(), 30)); break;
        case 4: cell_list().SetValueX2(r, c, Value(Variant::Boolean(c % 2 == 0))); break;
        case 5: cell_list().SetValueX2(r, c, Value(Variant::Number(c))); break;
        default: break;
      }
    }
  }
  // Row 250 has a height but no cells and lies behind the last row with cells, 198. A height set
  // by hand protects it from trimming, so the count after clearing is still 250 + 1.
  rows().SetRowHeight(250, 400);
  Save();  // checks FixTotalSize == bytes written
  // Clearing everything leaves only the hand-set row.
  for (int r = 0; r < 200; r += 3) {
    for (int c = 0; c < 40; ++c) cell_list().SetValueX2(r, c, Value(Variant()));
  }
  const auto records = SaveRecords();
  EXPECT_EQ(rows().Count(), 251);
}

}  // namespace
}  // namespace xls::model
