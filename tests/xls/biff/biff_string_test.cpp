// BIFF8 unicode strings: reading (also across CONTINUE records), building
// from text and writing, with 1- and 2-byte lengths, runs and far-east data.

#include <gtest/gtest.h>

#include <string>

#include "tests/xls/biff/record_test_util.h"
#include "xls/biff/biff_string.h"
#include "xls/biff/records.h"
#include "xls/common/xls_error.h"

namespace xls::biff {
namespace {

using testing::Bytes;

// The constructor moves the record pointer and the offset past what it reads, and end receives
// that offset. The record dies on return, so the string has to own its data.
BiffString ReadFrom(int len_length, const Bytes& body, int32_t start = 0, int32_t* end = nullptr) {
  BaseRecord record(0x0204, body);
  const BaseRecord* current = &record;
  int32_t ofs = start;
  BiffString s(len_length, current, ofs);
  if (end != nullptr) *end = ofs;
  return s;
}

TEST(BiffString, ReadsEveryLayout) {
  struct Case {
    const char* name;
    int len_length;
    Bytes body;
    std::u16string text;
    uint8_t flags;
    size_t runs;
    size_t far_east;
  };
  // After the length comes an option byte: 1 means 16-bit characters, 4 far-east data, 8
  // formatting runs. In the combined case 0x0D is 8 + 4 + 1, so a 2-byte run count and a 4-byte
  // far-east size precede the text: 2 + 1 + 2 + 4 + 2 + 4 + 2 = 17 bytes, with one 4-byte run and
  // two far-east bytes at the end.
  const Case cases[] = {
      {"8-bit, 1-byte length", 1, {3, 0, 'a', 'b', 'c'}, u"abc", 0, 0, 0},
      {"8-bit latin-1", 2, {2, 0, 0, 0xE9, 0xFF}, u"éÿ", 0, 0, 0},
      {"16-bit", 2, {2, 0, 1, 0x68, 0x54, 0xA5, 0x62}, u"周报", 1, 0, 0},
      {"rich text", 2, {2, 0, 8, 1, 0, 'h', 'i', 1, 0, 5, 0}, u"hi", 8, 1, 0},
      {"far-east", 2, {1, 0, 4, 3, 0, 0, 0, 'x', 9, 9, 9}, u"x", 4, 0, 3},
      {"rich and far-east", 2, {1, 0, 0x0D, 1, 0, 2, 0, 0, 0, 0x2D, 0x4E, 0, 0, 1, 0, 7, 7}, u"中", 0x0D, 1, 2},
      {"empty", 2, {0, 0, 0}, u"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t end = 0;
    const BiffString s = ReadFrom(c.len_length, c.body, 0, &end);
    EXPECT_EQ(s.GetWideValue(), c.text) << c.name;
    EXPECT_EQ(s.OptionFlags(), c.flags) << c.name;
    EXPECT_EQ(s.NumberRichTextFormats(), c.runs) << c.name;
    EXPECT_EQ(s.FarEastDataSize(), c.far_east) << c.name;
    EXPECT_EQ(end, static_cast<int32_t>(c.body.size())) << c.name;
    EXPECT_EQ(s.TotalSize(), static_cast<int64_t>(c.body.size())) << c.name;
    // Written back exactly as read.
    EXPECT_EQ(s.Encode(), c.body) << c.name;
    MemoryWriter writer;
    // With false the length field is left out, so the output starts at the option byte.
    s.SaveToStream(writer, false);
    EXPECT_EQ(writer.bytes(), Bytes(c.body.begin() + c.len_length, c.body.end())) << c.name;
  }
  const BiffString rich = ReadFrom(2, {2, 0, 8, 1, 0, 'h', 'i', 1, 0, 5, 0});
  ASSERT_EQ(rich.RTFRuns().size(), 1u);
  // The last four bytes, 1 0 5 0, are two little-endian 16-bit values.
  EXPECT_EQ(rich.RTFRuns()[0], (RTFRun{1, 5}));
}

TEST(BiffString, ReadsAtAnOffsetAndAcrossContinueRecords) {
  // LABEL-like body: 6 bytes of cell header, then "abc" starting in the
  // record and continued 16-bit in a CONTINUE, then runs in a second CONTINUE.
  BaseRecord record(0x0204, {0, 0, 0, 0, 0, 0, 4, 0, 0x08, 1, 0, 'a', 'b'});
  // Where text is split, the CONTINUE opens with an option byte of its own; 1 switches the
  // remaining characters to two bytes each.
  record.AddContinue(std::make_unique<ContinueRecord>(Bytes{0x01, 'c', 0, 0x2D, 0x4E}));
  // Runs carry on without such a byte, so all four bytes belong to the run.
  record.Continue()->AddContinue(std::make_unique<ContinueRecord>(Bytes{0, 0, 3, 0}));
  const BaseRecord* current = &record;
  int32_t ofs = 6;
  const BiffString s(2, current, ofs);
  EXPECT_EQ(s.GetWideValue(), u"abc中");
  // The 8 of the first part joined with the 1 of the continued part: one wide piece makes the
  // whole string wide.
  EXPECT_EQ(s.OptionFlags(), 0x09);
  EXPECT_EQ(s.RTFRuns(), (RTFRunList{{0, 3}}));
  EXPECT_EQ(current, record.Continue()->Continue());
  // Counted within the last CONTINUE, just past its run, not from the start of the string.
  EXPECT_EQ(ofs, 4);
}

// Text whose characters all fit in one byte is stored 8-bit unless wide is forced. A single
// character beyond that widens the whole string, so the a in the mixed case takes two bytes as
// well.
TEST(BiffString, BuildsEightOrSixteenBitFromText) {
  struct Case {
    std::string utf8;
    bool force_wide;
    Bytes expected;  // 2-byte length
  };
  const Case cases[] = {
      {"abc", false, {3, 0, 0, 'a', 'b', 'c'}},
      {"abc", true, {3, 0, 1, 'a', 0, 'b', 0, 'c', 0}},
      {"é", false, {1, 0, 0, 0xE9}},
      {"a中", false, {2, 0, 1, 'a', 0, 0x2D, 0x4E}},
      {"", false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const BiffString s(2, c.utf8, c.force_wide);
    EXPECT_EQ(s.Encode(), c.expected) << c.utf8;
    EXPECT_EQ(s.TotalSize(), static_cast<int64_t>(c.expected.size()));
    EXPECT_EQ(s.GetValue(), c.utf8);
    // Three filler bytes in front show that the copy starts at the given offset, and the exact
    // size leaves no slack behind it.
    std::vector<uint8_t> buffer(c.expected.size() + 3, 0xEE);
    s.CopyToPtr(buffer, 3, true);
    EXPECT_EQ(Bytes(buffer.begin() + 3, buffer.end()), c.expected);
  }
  EXPECT_EQ(BiffString(1, std::string_view("Sheet1")).Encode(),
            (Bytes{6, 0, 'S', 'h', 'e', 'e', 't', '1'}));
}

TEST(BiffString, RefusesWhatItsLengthFieldCannotHold) {
  EXPECT_NO_THROW(BiffString(1, std::string(255, 'x')));
  // The first sizes that no longer fit: one byte counts to 255, two bytes to 65535.
  for (const auto& [len_length, size] : {std::pair{1, 256}, {2, 65536}}) {
    try {
      BiffString(len_length, std::string(size, 'x'));
      ADD_FAILURE();
    } catch (const XlsError& e) {
      EXPECT_STREQ(e.what(), "Invalid String record");
    }
  }
  try {
    // The text would fit, so the refusal is about the width of the length field itself.
    BiffString(3, std::string_view("x"));
    ADD_FAILURE();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "StrLenLength should be 1 or 2");
  }
}

TEST(BiffString, TruncatedOrHostileStringsFailWithoutHugeAllocations) {
  // Each body promises more than it holds. Counts and sizes must be checked against the bytes that
  // are left before memory is reserved for them, or nine bytes could ask for 4 GB.
  const Bytes bodies[] = {
      {5, 0, 0, 'a', 'b'},                          // characters missing
      {1, 0, 8, 1, 0, 'a', 1, 0},                   // run cut short
      {1, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 1},     // far-east size of 4 GB
      {1, 0, 8, 0xFF, 0xFF, 'a'},                   // 65535 runs, none there
      {0},                                          // no option byte
  };
  for (const Bytes& body : bodies) {
    try {
      // The result is dropped, since only the exception matters; every body must end in the same
      // error.
      ReadFrom(2, body);
      ADD_FAILURE();
    } catch (const XlsError& e) {
      EXPECT_STREQ(e.what(), "Error reading record");
    }
  }
}

}  // namespace
}  // namespace xls::biff
