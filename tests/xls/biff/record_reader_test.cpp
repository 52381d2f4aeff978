// The look-ahead record reader: CONTINUE chains, followers, dropped and
// opaque records, refused input, and the sizes of what is written back.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "tests/xls/biff/record_test_util.h"
#include "xls/biff/bof_record.h"
#include "xls/biff/hlink_record.h"
#include "xls/biff/record_factory.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"
#include "xls/biff/string_record.h"
#include "xls/common/xls_error.h"

namespace xls::biff {
namespace {

using testing::AcceptedBody;
using testing::Bytes;
using testing::Concat;
using testing::ReadRecords;
using testing::RecordBytes;
using testing::Save;
using testing::SaveChecked;

// Gives the message of the XlsError that reading raises. The fixed text for a read that succeeds
// makes such a case fail its comparison instead of passing unnoticed.
std::string ErrorOf(const Bytes& stream, size_t count) {
  try {
    ReadRecords(stream, count);
  } catch (const XlsError& e) {
    return e.what();
  }
  return "no error";
}

TEST(RecordReader, ReadsBodyAndLooksAheadToTheNextHeader) {
  // The BOF body holds version 0x0600 and type 0x0010, both low byte first.
  const Bytes stream = Concat({RecordBytes(0x0809, {0x00, 0x06, 0x10, 0x00}), RecordBytes(0x000A, {})});
  RecordHeader header;
  // One call reads one record, yet `header` ends up describing the record after it. That header
  // has already been taken from the stream and must be passed to the next ReadRecord call.
  auto records = ReadRecords(stream, 1, &header);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(dynamic_cast<BOFRecord*>(records[0].get()), nullptr);
  EXPECT_EQ(static_cast<BOFRecord&>(*records[0]).BOFType(), BOFRecord::kTypeWorksheet);
  EXPECT_EQ(header.id, 0x000A);
  EXPECT_EQ(header.size, 0);
}

TEST(RecordReader, FewerThanFourBytesLeftGiveTheMadeUpEndHeader) {
  for (const Bytes& tail : {Bytes{}, Bytes{0x01}, Bytes{0x01, 0x02, 0x03}}) {
    const Bytes stream = Concat({RecordBytes(0x0863, {1, 2, 3}), tail});
    RecordHeader header;
    ReadRecords(stream, 1, &header);
    // A tail too short for a header is reported as an empty EOF record, so a caller that loops
    // until EOF also stops on a stream that ends without one.
    EXPECT_EQ(header.id, 0x000A);
    EXPECT_EQ(header.size, 0);
  }
  // Zero bytes after the last EOF read as a header with id 0 and size 0.
  const Bytes padded = Concat({RecordBytes(0x000A, {}), Bytes(8, 0)});
  RecordHeader header;
  ReadRecords(padded, 1, &header);
  // Eight zero bytes are enough for a real header, so here the id comes from the stream and no EOF
  // is made up.
  EXPECT_EQ(header.id, 0);
  EXPECT_EQ(header.size, 0);
}

TEST(RecordReader, KeepsThreeContinueRecordsInOrderAndWritesThemBack) {
  const Bytes stream = Concat({RecordBytes(0x00EC, {1, 2, 3, 4, 5}), RecordBytes(0x003C, {6, 7}),
                               RecordBytes(0x003C, {}), RecordBytes(0x003C, {8, 9, 10}), RecordBytes(0x000A, {})});
  RecordHeader header;
  auto records = ReadRecords(stream, 1, &header);
  // All three CONTINUE records were taken in by the single call, and the look-ahead stands on the
  // EOF behind them.
  EXPECT_EQ(header.id, 0x000A);
  BaseRecord& record = *records[0];
  ASSERT_NE(record.Continue(), nullptr);
  EXPECT_EQ(record.Continue()->Data(), (Bytes{6, 7}));
  ASSERT_NE(record.Continue()->Continue(), nullptr);
  // An empty CONTINUE keeps its own link in the chain. Dropping it would lose 4 bytes when the
  // record is written back.
  EXPECT_EQ(record.Continue()->Continue()->DataSize(), 0);
  ASSERT_NE(record.Continue()->Continue()->Continue(), nullptr);
  EXPECT_EQ(record.Continue()->Continue()->Continue()->Data(), (Bytes{8, 9, 10}));
  // Four headers of 4 bytes, plus bodies of 5 + 2 + 0 + 3 bytes.
  EXPECT_EQ(record.TotalSize(), 4 * 4 + 10);
  EXPECT_EQ(record.TotalSizeNoHeaders(), 10);
  // The last 4 bytes of the stream are the EOF header, which is not part of this record.
  EXPECT_EQ(SaveChecked(record), Bytes(stream.begin(), stream.end() - 4));
  // A deep copy writes the same bytes.
  auto copy = record.CopyTo();
  EXPECT_EQ(SaveChecked(*copy), Bytes(stream.begin(), stream.end() - 4));
}

TEST(RecordReader, UnknownIdIsKeptOpaqueAndWrittenBackByteForByte) {
  const Bytes body = {0x63, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0};
  const Bytes stream = RecordBytes(kIdBookExt, body);
  auto records = ReadRecords(stream, 1);
  // Compares the exact type, because a dynamic_cast to BaseRecord would succeed for a derived
  // class as well.
  EXPECT_EQ(typeid(*records[0]), typeid(BaseRecord));
  EXPECT_EQ(SaveChecked(*records[0]), stream);
}

TEST(RecordReader, DroppedRecordsWriteNothing) {
  for (uint16_t id : {kIdTabId, kIdRecalcId, kIdExtSst, kIdIndex, kIdDbCell, kIdXct, kIdCrn, kIdFbi,
                      kIdMsoDrawingSelection}) {
    // The CONTINUE behind the dropped record must not come out in the save either. SaveChecked
    // also requires TotalSize to be 0 here.
    const Bytes stream = Concat({RecordBytes(id, {1, 2, 3, 4}), RecordBytes(kIdContinue, {5})});
    auto records = ReadRecords(stream, 1);
    EXPECT_NE(dynamic_cast<IgnoreRecord*>(records[0].get()), nullptr) << id;
    EXPECT_TRUE(SaveChecked(*records[0]).empty()) << id;
  }
}

// Each case is a small stream that must fail within `count` reads, with exactly the given message.
// Most of them end in a follower record that does not fit the record before it.
TEST(RecordReader, RefusedInputCarriesItsMessage) {
  struct Case {
    const char* name;
    Bytes stream;
    size_t count;
    std::string message;
  };
  const std::string invalid = "Error reading Excel records. File invalid";
  // The byte counts in the last two messages are what the header promised less what was there: 16
  // - 3 = 13 for the body and 8 - 1 = 7 for the CONTINUE. The short row-column record has 3 bytes,
  // while row and column alone need 4.
  const Case cases[] = {
      {"password", RecordBytes(kIdFilePass, {0, 0}), 1, "File is password protected"},
      {"bof 0x0500", RecordBytes(kIdBof, {0x00, 0x05, 0x10, 0x00}), 1,
       "Template file is saved with an invalid Excel version"},
      {"bof empty", RecordBytes(kIdBof, {}), 1, "Template file is saved with an invalid Excel version"},
      {"short row-col record", RecordBytes(kIdNote, {1, 2, 3}), 1, "Record with ID 0x1c is invalid"},
      {"table after number", Concat({RecordBytes(kIdNumber, Bytes(14, 0)), RecordBytes(kIdTable, Bytes(16, 0))}), 1,
       invalid},
      {"array after label", Concat({RecordBytes(kIdLabel, Bytes(9, 0)), RecordBytes(kIdArray, Bytes(12, 0))}), 1,
       invalid},
      {"tooltip alone", Concat({RecordBytes(kIdNote, Bytes(8, 0)), RecordBytes(kIdHLinkTooltip, Bytes(10, 0))}), 1,
       invalid},
      {"two tooltips",
       Concat({RecordBytes(kIdHLink, Bytes(8, 0)), RecordBytes(kIdHLinkTooltip, Bytes(10, 0)),
               RecordBytes(kIdHLinkTooltip, Bytes(10, 0))}),
       1, invalid},
      {"string after blank", Concat({RecordBytes(kIdBlank, Bytes(6, 0)), RecordBytes(kIdString, {0, 0, 0})}), 1,
       invalid},
      // Followers after a record's CONTINUE chain are checked like those
      // right after it: once let through, they could not be read back.
      {"table after number and continue",
       Concat({RecordBytes(kIdNumber, Bytes(14, 0)), RecordBytes(kIdContinue, {}), RecordBytes(kIdTable, Bytes(16, 0))}),
       1, invalid},
      {"array after label and two continues",
       Concat({RecordBytes(kIdLabel, Bytes(9, 0)), RecordBytes(kIdContinue, {1}), RecordBytes(kIdContinue, {2}),
               RecordBytes(kIdArray, Bytes(12, 0))}),
       1, invalid},
      {"tooltip after note and continue",
       Concat({RecordBytes(kIdNote, Bytes(8, 0)), RecordBytes(kIdContinue, {}),
               RecordBytes(kIdHLinkTooltip, Bytes(10, 0))}),
       1, invalid},
      {"string after blank and continue",
       Concat({RecordBytes(kIdBlank, Bytes(6, 0)), RecordBytes(kIdContinue, {}), RecordBytes(kIdString, {0, 0, 0})}),
       1, invalid},
      {"truncated body", Bytes{0x0A, 0x02, 0x10, 0x00, 1, 2, 3}, 1,
       "End of stream reached with 13 bytes left to read"},
      {"truncated continue", Concat({RecordBytes(0x00EC, {1}), Bytes{0x3C, 0x00, 0x08, 0x00, 1}}), 1,
       "End of stream reached with 7 bytes left to read"},
  };
  // The case name is printed on failure, since many cases share the same message.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.stream, c.count), c.message) << c.name;
}

// A STRING is allowed after these four ids but is not attached to them. The first call leaves it
// in the look-ahead header and the second returns it as a record of its own.
TEST(RecordReader, StringRecordIsLeftForTheNextCallAfterAFormulaFamilyRecord) {
  for (uint16_t id : {kIdFormula, kIdShrFmla, kIdArray, kIdTable}) {
    // The STRING body is a 16-bit character count of 1, an option byte of 0 for 8-bit text, and
    // the character.
    const Bytes stream = Concat({RecordBytes(id, Bytes(20, 0)), RecordBytes(kIdString, {1, 0, 0, 'x'})});
    RecordHeader header;
    auto records = ReadRecords(stream, 2, &header);
    EXPECT_EQ(records[1]->Id(), kIdString) << id;
    auto& string_record = static_cast<StringRecord&>(*records[1]);
    EXPECT_EQ(string_record.Value(), "x");
    // Never written by itself.
    EXPECT_TRUE(SaveChecked(string_record).empty());
  }
}

// The reader has to take in the CONTINUE chain before it can judge the follower, and a formula
// must still allow a STRING at that point. The same position after a blank cell is refused in the
// table above.
TEST(RecordReader, StringAfterAFormulaWithAContinueIsStillLeftForTheNextCall) {
  const Bytes stream = Concat({RecordBytes(kIdFormula, Bytes(20, 0)), RecordBytes(kIdContinue, {7}),
                               RecordBytes(kIdString, {1, 0, 0, 'x'})});
  RecordHeader header;
  auto records = ReadRecords(stream, 2, &header);
  ASSERT_NE(records[0]->Continue(), nullptr);
  EXPECT_EQ(records[1]->Id(), kIdString);
}

// Unlike a STRING, the tooltip is taken in by the same call as its hyperlink and owned by it, so
// one read uses up two records of the stream.
TEST(RecordReader, HyperlinkKeepsItsTooltipAndWritesItBack) {
  const Bytes stream = Concat({RecordBytes(kIdHLink, {1, 2, 3, 4, 5, 6, 7, 8}),
                               RecordBytes(kIdHLinkTooltip, {0x00, 0x08, 1, 0, 1, 0, 0, 0, 0, 0}),
                               RecordBytes(kIdEof, {})});
  RecordHeader header;
  auto records = ReadRecords(stream, 1, &header);
  // The look-ahead is already past the tooltip.
  EXPECT_EQ(header.id, kIdEof);
  auto& link = dynamic_cast<HLinkRecord&>(*records[0]);
  ASSERT_NE(link.ScreenTip(), nullptr);
  // The save must give both records, link first and tooltip second. The copy has to bring its own
  // tooltip to match the same bytes.
  const Bytes expected(stream.begin(), stream.end() - 4);
  EXPECT_EQ(SaveChecked(link), expected);
  auto copy = link.CopyTo();
  EXPECT_EQ(SaveChecked(*copy), expected);
}

// At the start of a stream there is no record to hang the CONTINUE on, so it is returned like any
// other record.
TEST(RecordReader, ContinueMetOnItsOwnIsKeptAsARecord) {
  const Bytes stream = RecordBytes(kIdContinue, {1, 2});
  auto records = ReadRecords(stream, 1);
  EXPECT_NE(dynamic_cast<ContinueRecord*>(records[0].get()), nullptr);
  EXPECT_EQ(SaveChecked(*records[0]), stream);
}

// Freeing or copying one link inside another would take a stack frame for each of the 200000 links
// and could exhaust the stack. The chain has to be walked in a loop, also by the destructors that
// run when this test ends.
TEST(RecordReader, LongContinueChainIsFreedAndCopiedWithoutDeepRecursion) {
  Bytes stream = RecordBytes(0x00EC, {1});
  for (int i = 0; i < 200000; ++i) {
    const Bytes piece = RecordBytes(kIdContinue, {});
    stream.insert(stream.end(), piece.begin(), piece.end());
  }
  auto records = ReadRecords(stream, 1);
  // The first record takes 4 + 1 bytes and each empty CONTINUE just its 4-byte header, which gives
  // 800005.
  EXPECT_EQ(records[0]->TotalSize(), 5 + 4 * 200000);
  auto copy = records[0]->CopyTo();
  EXPECT_EQ(copy->TotalSize(), records[0]->TotalSize());
}

// A record owns at most one CONTINUE directly. Further pieces go on the last link of the chain, so
// a second one added to the same record is an error and does not replace the first.
TEST(BaseRecord, SecondContinueIsRefused) {
  BaseRecord record(0x00EC, {1});
  record.AddContinue(std::make_unique<ContinueRecord>(Bytes{2}));
  try {
    record.AddContinue(std::make_unique<ContinueRecord>(Bytes{3}));
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "Trying to add more than one CONTINUE record to the same record");
  }
}

// Every class of the factory table: the copy keeps the class and the bytes,
// and TotalSize equals the bytes SaveToStream writes, with and without a chain.
TEST(RecordFactory, EveryClassCopiesItselfAndCountsWhatItWrites) {
  int classes = 0;
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    if (FindRecordCreator(static_cast<uint16_t>(id)) == nullptr) continue;
    ++classes;
    const Bytes body = AcceptedBody(static_cast<uint16_t>(id));
    ASSERT_FALSE(body.empty()) << std::hex << id;
    for (bool with_continue : {false, true}) {
      auto record = CreateRecord(static_cast<uint16_t>(id), body);
      if (with_continue) record->AddContinue(std::make_unique<ContinueRecord>(Bytes{7, 7}));
      auto copy = record->CopyTo();
      EXPECT_EQ(typeid(*copy), typeid(*record)) << std::hex << id;
      const Bytes original = SaveChecked(*record);
      const Bytes copied = SaveChecked(*copy);
      // A copied WINDOW2 is unselected; everything else is copied as it is.
      if (id != kIdWindow2) {
        EXPECT_EQ(copied, original) << std::hex << id;
      }
    }
  }
  EXPECT_GT(classes, 80);
}

TEST(RecordFactory, FilePassIsRefused) {
  EXPECT_THROW(CreateRecord(kIdFilePass, {}), XlsError);
  // An id without an entry gives null rather than an error. The reader keeps such records as plain
  // BaseRecord objects.
  EXPECT_EQ(FindRecordCreator(0x0863), nullptr);
}

// ReadRecordMem moves both the record pointer and the offset, so successive reads carry on where
// the last one stopped. Running out of chain raises an error.
TEST(ReadRecordMem, ReadsAcrossContinueRecordsAndFailsPastTheChain) {
  BaseRecord record(0x00FC, {1, 2, 3});
  record.AddContinue(std::make_unique<ContinueRecord>(Bytes{}));
  record.Continue()->AddContinue(std::make_unique<ContinueRecord>(Bytes{4, 5}));
  const BaseRecord* current = &record;
  int32_t ofs = 1;
  uint8_t out[4] = {};
  // Offset 1 gives 2 and 3 from the body, the empty CONTINUE gives nothing, and 4 and 5 come from
  // the last one.
  ReadRecordMem(current, ofs, 4, out);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{2, 3, 4, 5}));
  EXPECT_EQ(current, record.Continue()->Continue());
  // The offset stands at the end of the last record, and the pointer stays on that record instead
  // of becoming null.
  EXPECT_EQ(ofs, 2);
  // Skipping without a destination, then reading past the end.
  current = &record;
  ofs = 0;
  // Skips 3 + 0 + 2 bytes, the whole chain, so even one more byte has to fail.
  ReadRecordMem(current, ofs, 5, nullptr);
  try {
    ReadRecordMem(current, ofs, 1, out);
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "Error reading record");
  }
  current = &record;
  ofs = 4;  // beyond the body
  // A start offset beyond the body is an error even though a CONTINUE follows. It is not carried
  // over into the next record.
  EXPECT_THROW(ReadRecordMem(current, ofs, 1, out), XlsError);
}

TEST(ReadRecordStr, SwitchesFrom8BitTo16BitAtAContinueBoundary) {
  // "ab" as 8-bit, then a CONTINUE whose option byte says 16-bit: "中d".
  BaseRecord record(0x00FC, {'a', 'b'});
  // After the option byte, 0x2D 0x4E is U+4E2D with its low byte first, followed by a 16-bit 'd'.
  record.AddContinue(std::make_unique<ContinueRecord>(Bytes{0x01, 0x2D, 0x4E, 'd', 0}));
  const BaseRecord* current = &record;
  int32_t ofs = 0;
  bool wide = false;
  std::string short_data;
  std::u16string wide_data;
  // The 4 counts characters, not bytes, and the option byte of the CONTINUE is not one of them.
  // `wide` goes in as the width of the first segment and comes back changed by that byte.
  ReadRecordStr(current, ofs, 4, wide, short_data, wide_data);
  EXPECT_TRUE(wide);
  // The result moves to the 16-bit string as a whole: the 'a' and 'b' already read are widened and
  // put in front.
  EXPECT_EQ(wide_data, u"ab中d");
  // One option byte and two characters of 2 bytes each.
  EXPECT_EQ(ofs, 5);

  // 16-bit first, then an 8-bit segment: the bytes become 16-bit characters.
  BaseRecord wide_first(0x00FC, {0x2D, 0x4E});
  wide_first.AddContinue(std::make_unique<ContinueRecord>(Bytes{0x00, 0xE9, 'z'}));
  current = &wide_first;
  ofs = 0;
  // The first segment has no option byte here, so the caller has to say that it is 16-bit.
  wide = true;
  ReadRecordStr(current, ofs, 3, wide, short_data, wide_data);
  // The 8-bit 0xE9 becomes U+00E9 by zero extension, with no code page involved.
  EXPECT_EQ(wide_data, u"中éz");
}

// A string must end inside its chain, and a 16-bit character may not be cut by the end of a
// record. Both failures carry the same message as reading past the end.
TEST(ReadRecordStr, StringRunningPastItsChainOrSplitInsideACharacterFails) {
  struct Case {
    Bytes body;
    Bytes next;  // empty: no CONTINUE
    bool wide;
    int32_t chars;
  };
  const Case cases[] = {
      {{'a', 'b'}, {}, false, 3},
      {{'a', 'b'}, {0x00}, false, 3},     // a CONTINUE holding only its option byte
      {{0x41, 0x00, 0x42}, {}, true, 2},  // half a character at the end
      {{'a'}, {0x01, 0x42}, false, 2},    // half a 16-bit character in the CONTINUE
  };
  for (const Case& c : cases) {
    BaseRecord record(0x00FC, c.body);
    if (!c.next.empty()) record.AddContinue(std::make_unique<ContinueRecord>(c.next));
    const BaseRecord* current = &record;
    int32_t ofs = 0;
    bool wide = c.wide;
    std::string short_data;
    std::u16string wide_data;
    try {
      ReadRecordStr(current, ofs, c.chars, wide, short_data, wide_data);
      // Records the failure and goes on, so the remaining cases still run. FAIL would leave the
      // test at once.
      ADD_FAILURE() << "no error";
    } catch (const XlsError& e) {
      EXPECT_STREQ(e.what(), "Error reading record");
    }
  }
}

}  // namespace
}  // namespace xls::biff
