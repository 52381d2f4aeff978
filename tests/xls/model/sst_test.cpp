// The shared string table: deduplication and reference counts, the SST
// writer's CONTINUE splitting, EXTSST buckets, exact sizes, and reading every
// written table back.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/xls/biff/record_test_util.h"
#include "xls/biff/label_records.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"
#include "xls/common/little_endian.h"
#include "xls/common/utf.h"
#include "xls/common/xls_error.h"
#include "xls/model/sst.h"

namespace xls::model {
namespace {

using biff::testing::Bytes;
using biff::testing::RecordBytes;

// A record as it is framed in the bytes. CONTINUE records stay separate here, so that tests can
// see where the writer split the table.
struct RawRecord {
  uint16_t id;
  Bytes body;
  int64_t position;  // of the header
};

// Splits written bytes into records without interpreting them.
std::vector<RawRecord> SplitRecords(const Bytes& bytes) {
  std::vector<RawRecord> records;
  size_t pos = 0;
  while (pos + 4 <= bytes.size()) {
    const uint16_t id = GetU16(bytes.data() + pos);
    const uint16_t size = GetU16(bytes.data() + pos + 2);
    EXPECT_LE(pos + 4 + size, bytes.size());
    records.push_back({id, Bytes(bytes.begin() + pos + 4, bytes.begin() + pos + 4 + size), static_cast<int64_t>(pos)});
    pos += 4 + size;
  }
  // One to three bytes left over, too few for a header, are reported too.
  EXPECT_EQ(pos, bytes.size());
  return records;
}

// Saves the table, checking TotalSize against the bytes written.
Bytes SaveChecked(SST& sst) {
  // The size is asked for before anything is written, because it has to predict the save and not
  // describe it.
  const int64_t expected = sst.TotalSize();
  MemoryWriter writer;
  sst.SaveToStream(writer);
  EXPECT_EQ(expected, static_cast<int64_t>(writer.bytes().size()));
  return writer.Take();
}

// Reads the SST record (with its CONTINUE chain) at the start of `bytes` into a fresh table.
std::unique_ptr<SST> ReadBack(const Bytes& bytes) {
  MemoryReader reader(bytes);
  biff::RecordHeader header = biff::ReadRecordHeader(reader);
  auto record = biff::ReadRecord(reader, header);
  // Reading the SST takes its CONTINUE records along and leaves the header of the next record,
  // which must be the EXTSST.
  EXPECT_EQ(header.id, biff::kIdExtSst);
  auto sst = std::make_unique<SST>();
  sst->Load(dynamic_cast<biff::SSTRecord&>(*record));
  return sst;
}

// The strings in list order with their formatting runs, decoded, so that two tables can be
// compared without their counts and positions.
std::vector<RichString> Strings(const SST& sst) {
  std::vector<RichString> out;
  for (int32_t i = 0; i < sst.Count(); ++i) out.push_back(sst.EntryRichString(sst.EntryAt(i)));
  return out;
}

void ExpectSameStrings(const SST& a, const SST& b) {
  const auto x = Strings(a);
  const auto y = Strings(b);
  // Stops here on different sizes, as the loop indexes both lists by the first one's size.
  ASSERT_EQ(x.size(), y.size());
  for (size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(x[i].value, y[i].value) << i;
    EXPECT_EQ(x[i].rtf_runs, y[i].rtf_runs) << i;
  }
}

TEST(SST, EmptyTableWritesZeroCountsAndAnEmptyExtSst) {
  SST sst;
  EXPECT_EQ(sst.TotalSize(), 18);
  // The SST is 4 + 8 bytes with both counts zero, and the EXTSST is 4 + 2 bytes: 8 strings per
  // bucket and no buckets, 18 bytes in all.
  EXPECT_EQ(SaveChecked(sst), (Bytes{0xFC, 0x00, 0x08, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x00, 0x02, 0x00, 0x08,
                                     0x00}));
}

TEST(SST, RepeatedTextIsStoredOnceAndCountedEveryTime) {
  SST sst;
  const int64_t abc = sst.AddString("abc");
  EXPECT_EQ(sst.AddString("abc"), abc);
  EXPECT_EQ(sst.AddString("abc"), abc);
  const int64_t abd = sst.AddString("abd");
  EXPECT_NE(abd, abc);
  EXPECT_EQ(sst.Count(), 2);
  EXPECT_EQ(sst.RefCount(abc), 3u);
  const Bytes bytes = SaveChecked(sst);
  const auto records = SplitRecords(bytes);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].id, 0x00FC);
  // The first count is of references, three "abc" and one "abd"; the second is of distinct
  // strings.
  EXPECT_EQ(GetU32(records[0].body.data()), 4u);
  EXPECT_EQ(GetU32(records[0].body.data() + 4), 2u);
  // Each string is a 16-bit length, an option byte of 0 for 8-bit characters, and the characters.
  EXPECT_EQ(Bytes(records[0].body.begin() + 8, records[0].body.end()),
            (Bytes{3, 0, 0, 'a', 'b', 'c', 3, 0, 0, 'a', 'b', 'd'}));
  EXPECT_EQ(sst.EntryIndex(abc), 0u);
  EXPECT_EQ(sst.EntryIndex(abd), 1u);
}

TEST(SST, RepeatsOfShortAndLongTextsFindTheirEntryUntilItLeavesTheList) {
  const std::string short_text = "\xE5\x90\x8D\xE5\xAD\x97";  // "名字"
  const std::string long_text(200, 'x');
  // One text is two characters long and the other 200, so that a lookup that treats lengths
  // differently is checked on both sides.
  for (const std::string& text : {short_text, long_text}) {
    SST sst;
    const int64_t entry = sst.AddString(text);
    EXPECT_EQ(sst.AddString(text), entry) << text.size();
    EXPECT_EQ(sst.AddString(text), entry) << text.size();
    EXPECT_EQ(sst.RefCount(entry), 3u);
    EXPECT_EQ(sst.EntryText(entry), text);
    // Unused and dropped: the text comes back as a new entry of the list.
    for (int i = 0; i < 3; ++i) sst.ReleaseRef(entry);
    // Releasing the last reference leaves the entry in the list; FixRefs is what takes it out.
    sst.FixRefs();
    EXPECT_EQ(sst.Count(), 0);
    const int64_t again = sst.AddString(text);
    // The old handle is not given out again after FixRefs, so a stale one cannot come to mean the
    // new entry.
    EXPECT_NE(again, entry);
    EXPECT_EQ(sst.Count(), 1);
    EXPECT_EQ(sst.RefCount(again), 1u);
    // After Clear the list is empty again, and so is what it remembers.
    sst.Clear();
    EXPECT_EQ(sst.Count(), 0);
    const int64_t after_clear = sst.AddString(text);
    EXPECT_EQ(sst.Count(), 1);
    EXPECT_EQ(sst.EntryAt(0), after_clear);
    EXPECT_EQ(sst.RefCount(after_clear), 1u);
  }
}

TEST(SST, ThousandsOfTextsAreFoundAgainAfterTheIndexGrowsAndAfterFixRefs) {
  SST sst;
  std::vector<int64_t> entries;
  // An entry handle must stay valid while thousands of later texts go in, since the second loop
  // expects the very same numbers.
  for (int i = 0; i < 5000; ++i) entries.push_back(sst.AddString("text " + std::to_string(i)));
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(sst.AddString("text " + std::to_string(i)), entries[i]) << i;
  EXPECT_EQ(sst.Count(), 5000);
  const int64_t size_before = sst.TotalSize();
  // Odd texts lose both references and are dropped; the even ones stay findable.
  for (int i = 1; i < 5000; i += 2) {
    // Both loops above added each text once, so two releases bring an odd text to zero.
    sst.ReleaseRef(entries[i]);
    sst.ReleaseRef(entries[i]);
  }
  sst.FixRefs();
  EXPECT_EQ(sst.Count(), 2500);
  EXPECT_LT(sst.TotalSize(), size_before);
  // Dropping half of the list must neither move the handles of the rest nor break the search for
  // them.
  for (int i = 0; i < 5000; i += 2) ASSERT_EQ(sst.AddString("text " + std::to_string(i)), entries[i]) << i;
  EXPECT_NE(sst.AddString("text 1"), entries[1]);
  EXPECT_EQ(sst.Count(), 2501);
  SaveChecked(sst);  // the size counted after the changes is the size written
}

TEST(SST, EntryOrderIsShorterFirstThenByBytes) {
  SST sst;
  // The length that counts is that of the encoded string. "中" takes 3 + 2 bytes, as many as "ab",
  // and comes first because its character count of 1 is the smaller first byte; "é" fits in 8 bits
  // and sorts with the single letters.
  for (const char* text : {"zz", "b", "中", "a", "ab", "é"}) sst.AddString(text);
  sst.AddString("x", {{0, 1}});  // rich text is a different, longer entry
  std::vector<std::string> order;
  for (int32_t i = 0; i < sst.Count(); ++i) order.push_back(sst.EntryText(sst.EntryAt(i)));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "é", "中", "ab", "zz", "x"}));
  int32_t index = -1;
  EXPECT_TRUE(sst.Find(Bytes{2, 0, 0, 'a', 'b'}, index));
  // When the string is absent, index is the place where it would go in: "ac" belongs after "ab" at
  // 4, where "zz" stands now.
  EXPECT_EQ(index, 4);
  EXPECT_FALSE(sst.Find(Bytes{2, 0, 0, 'a', 'c'}, index));
  EXPECT_EQ(index, 5);
}

TEST(SST, LongTextsSharingTheirFirstCharactersAreOrderedByAllTheirBytes) {
  std::mt19937 random(7);
  SST sst;
  for (int i = 0; i < 400; ++i) {
    // Same length and the same first 13 or more characters: only later bytes differ.
    std::string text = "handled on site, follow-up ";
    // Leaves 13 to 28 characters. The sentence has 27, so a length of 28 adds a NUL, which has to
    // be ordered like other bytes.
    text.resize(13 + random() % 16);
    text += std::to_string(random() % 1000);
    if (random() % 4 == 0) text += "处理";
    sst.AddString(text);
  }
  std::vector<Bytes> listed;
  for (int32_t i = 0; i < sst.Count(); ++i) {
    const auto entry = sst.GetEntry(sst.EntryAt(i));
    // The entry header is cut off, since only the encoded string behind it decides the order.
    listed.emplace_back(entry.begin() + SST::kEntryHeaderSize, entry.end());
  }
  std::vector<Bytes> expected = listed;
  std::sort(expected.begin(), expected.end(), [](const Bytes& a, const Bytes& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  EXPECT_EQ(listed, expected);
}

TEST(SST, EightBitAndSixteenBitTextsRoundTrip) {
  SST sst;
  const int64_t latin = sst.AddString("café ÿ");
  const int64_t chinese = sst.AddString("周报 2024");
  // The byte after the 16-bit length is the option byte: 0 when all characters fit in 8 bits, as
  // "ÿ" at 0xFF just does, and 1 for 16-bit text.
  EXPECT_EQ(sst.GetEntry(latin)[SST::kEntryHeaderSize + 2], 0);
  EXPECT_EQ(sst.GetEntry(chinese)[SST::kEntryHeaderSize + 2], 1);
  auto back = ReadBack(SaveChecked(sst));
  ExpectSameStrings(sst, *back);
}

// Adds `count` distinct 17-character strings that fill about 20 x count bytes.
void AddFiller(SST& sst, int count) {
  for (int i = 0; i < count; ++i) {
    char text[32];
    // The zero padding keeps the length at 17 and makes the sorted order the numeric one; with 3
    // bytes in front, each string takes 20.
    std::snprintf(text, sizeof text, "filler-%010d", i);
    sst.AddString(text);
  }
}

TEST(SST, LongStringContinuesWithTheSegmentWidthInTheFirstContinueByte) {
  for (bool wide : {false, true}) {
    SST sst;
    AddFiller(sst, 300);  // 6,000 bytes of the first record
    std::u16string text(5000, wide ? u'周' : u'y');
    sst.AddString(std::u16string_view(text));
    const auto records = SplitRecords(SaveChecked(sst));
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[0].id, 0x00FC);
    // Full, but for the odd byte a 16-bit segment cannot use.
    EXPECT_GE(records[0].body.size(), wide ? 8223u : 8224u);
    EXPECT_LE(records[0].body.size(), 8224u);
    EXPECT_EQ(records[1].id, 0x003C);
    // A CONTINUE that splits the characters starts with a new width byte, which is not one of the
    // characters.
    EXPECT_EQ(records[1].body[0], wide ? 1 : 0);
    EXPECT_EQ(records.back().id, 0x00FF);
  }
}

TEST(SST, AsciiStringEndingInChineseSwitchesWidthAtTheContinue) {
  SST sst;
  std::u16string text(5999, u'a');
  text += u'中';
  sst.AddString(std::u16string_view(text));
  const auto records = SplitRecords(SaveChecked(sst));
  ASSERT_EQ(records.size(), 3u);
  // The record ends after the last "a" although it has room, because the width can only change at
  // a CONTINUE. As 16-bit text the whole string would need 12,000 bytes and not fit.
  ASSERT_EQ(records[0].body.size(), 8u + 3u + 5999u);
  // The length counts the characters of both segments, so a reader knows to go on in the CONTINUE.
  EXPECT_EQ(GetU16(records[0].body.data() + 8), 6000);
  EXPECT_EQ(records[0].body[10], 0);  // first segment 8-bit
  EXPECT_EQ(records[1].id, 0x003C);
  EXPECT_EQ(records[1].body, (Bytes{0x01, 0x2D, 0x4E}));

  // A short mixed string that fits goes out 16-bit as a whole.
  SST small;
  small.AddString("abc中");
  const auto short_records = SplitRecords(SaveChecked(small));
  EXPECT_EQ(Bytes(short_records[0].body.begin() + 8, short_records[0].body.end()),
            (Bytes{4, 0, 1, 'a', 0, 'b', 0, 'c', 0, 0x2D, 0x4E}));
}

TEST(SST, StringsNeverStartInTheLast31BytesAndPositionsPointAtThem) {
  SST sst;
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    std::string text = "s" + std::to_string(i) + std::string(random() % 40, 'k');
    sst.AddString(text);
  }
  // The save comes before the entries are read, because the positions compared below have to be
  // those of the bytes just written.
  const Bytes bytes = SaveChecked(sst);
  const auto records = SplitRecords(bytes);
  for (int32_t i = 0; i < sst.Count(); ++i) {
    const auto entry = sst.GetEntry(sst.EntryAt(i));
    const uint32_t position = GetU32(entry.data() + 4);
    const uint16_t record_offset = GetU16(entry.data() + 8);
    // A full record is 8,228 bytes with its header, so the last offset at which a string may start
    // is 8,196.
    EXPECT_LE(record_offset, 8228 - 32) << i;
    ASSERT_LT(position + 3, bytes.size());
    // The string header at that position.
    EXPECT_EQ(GetU16(bytes.data() + position), GetU16(entry.data() + SST::kEntryHeaderSize)) << i;
  }
  // The last record is the EXTSST, which is not part of the SST chain.
  for (size_t r = 0; r + 1 < records.size(); ++r) EXPECT_LE(records[r].body.size(), 8224u);
}

TEST(SST, ExtSstBucketsFollowTheStringCount) {
  struct Case {
    int strings, per_bucket, buckets;
  };
  // A bucket holds 8 strings until that would make too many buckets: 1000 strings give 125, and
  // 2000 would give 250, so the bucket grows to 16 and the number stays at 125. Nine strings show
  // that a partly filled bucket counts.
  for (const Case& c : {Case{1, 8, 1}, Case{8, 8, 1}, Case{9, 8, 2}, Case{1000, 8, 125}, Case{2000, 16, 125}}) {
    SST sst;
    AddFiller(sst, c.strings);
    const Bytes bytes = SaveChecked(sst);
    const auto records = SplitRecords(bytes);
    const RawRecord& ext = records.back();
    ASSERT_EQ(ext.id, 0x00FF);
    ASSERT_EQ(ext.body.size(), 2u + 8u * c.buckets) << c.strings;
    EXPECT_EQ(GetU16(ext.body.data()), c.per_bucket);
    for (int b = 0; b < c.buckets; ++b) {
      // Bucket b describes the first string of its group, so with 9 strings the second bucket
      // points at string 8.
      const auto entry = sst.GetEntry(sst.EntryAt(b * c.per_bucket));
      EXPECT_EQ(GetU32(ext.body.data() + 2 + 8 * b), GetU32(entry.data() + 4));
      EXPECT_EQ(GetU16(ext.body.data() + 6 + 8 * b), GetU16(entry.data() + 8));
      EXPECT_EQ(GetU16(ext.body.data() + 8 + 8 * b), 0);
    }
  }
}

TEST(SST, RandomTablesAreReadBackIdentically) {
  // The fixed seed makes a failing table come back on the next run.
  std::mt19937 random(20240601);
  const std::u16string alphabet_ascii = u"abcdefghijklmnopqrstuvwxyz0123456789 ,.";
  const std::u16string alphabet_wide = u"周报安装调试运行问题故障处理产品质量项目管理中文";
  for (int round = 0; round < 6; ++round) {
    SST sst;
    const int strings = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < strings; ++i) {
      size_t length;
      switch (random() % 4) {
        case 0: length = random() % 20; break;
        case 1: length = 8200 + random() % 50; break;  // around the record size
        // Lengths of 8,200 to 8,249 lie on both sides of the 8,224 bytes a record body holds;
        // 4,100 to 4,129 characters do the same at two bytes each.
        case 2: length = 4100 + random() % 30; break;  // around half of it, 16-bit
        default: length = random() % 20000; break;
      }
      const int kind = static_cast<int>(random() % 3);  // ASCII, Chinese, mixed
      std::u16string text;
      for (size_t k = 0; k < length; ++k) {
        // One character in seven of a mixed text is Chinese, so 8-bit and 16-bit stretches
        // alternate within one string.
        const bool wide = kind == 1 || (kind == 2 && random() % 7 == 0);
        text += wide ? alphabet_wide[random() % alphabet_wide.size()] : alphabet_ascii[random() % alphabet_ascii.size()];
      }
      RTFRunList runs;
      if (random() % 5 == 0) {
        // Up to 3,000 runs of 4 bytes are 12,000 bytes, more than one record, so the run list is
        // split as well as the text.
        for (int r = 0, n = 1 + static_cast<int>(random() % 3000); r < n; ++r) {
          runs.push_back({static_cast<uint16_t>(r), static_cast<uint16_t>(random() % 10)});
        }
      }
      sst.AddString(std::u16string_view(text), runs);
    }
    auto back = ReadBack(SaveChecked(sst));
    ExpectSameStrings(sst, *back);
  }
}

TEST(SST, FixRefsDropsUnusedStringsAndSavingNeedsReferences) {
  SST sst;
  const int64_t keep = sst.AddString("keep");
  const int64_t drop = sst.AddString("drop");
  sst.ReleaseRef(drop);
  try {
    // An entry with no references left makes the size fail, which means FixRefs has to run before
    // a table with released strings is measured or saved.
    sst.TotalSize();
    FAIL();
  } catch (const XlsAssertion& e) {
    EXPECT_STREQ(e.what(), "Refs should be >0");
  }
  sst.FixRefs();
  EXPECT_EQ(sst.Count(), 1);
  EXPECT_EQ(sst.EntryAt(0), keep);
  // A dropped text added again gets a new entry.
  EXPECT_NE(sst.AddString("drop"), drop);
  EXPECT_EQ(sst.Count(), 2);
}

TEST(SST, ReferenceCountsAbove65535AreKept) {
  SST sst;
  // 70,000 is more than a 16-bit counter holds; one that wrapped would write 4,464.
  for (int i = 0; i < 70000; ++i) sst.AddString("否");
  const auto records = SplitRecords(SaveChecked(sst));
  EXPECT_EQ(GetU32(records[0].body.data()), 70000u);
  sst.FixRefs();
  EXPECT_EQ(sst.Count(), 1);
}

TEST(SST, LoadKeepsFileOrderAndAFailedLoadChangesNothing) {
  // Five references and three strings: "z" in 8 bits, "中a" in 16 bits and "b". They are out of
  // sorted order on purpose, to show that Load keeps them as they come and only Sort moves "b" to
  // the front.
  const Bytes body = {5, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 'z', 2, 0, 1, 0x2D, 0x4E, 'a', 0, 1, 0, 0, 'b'};
  biff::SSTRecord record(biff::kIdSst, body);
  SST sst;
  sst.Load(record);
  ASSERT_EQ(sst.Count(), 3);
  EXPECT_EQ(sst.EntryText(sst.EntryAt(0)), "z");
  EXPECT_EQ(sst.EntryText(sst.EntryAt(1)), "中a");
  EXPECT_EQ(sst.EntryText(sst.EntryAt(2)), "b");
  sst.Sort();
  EXPECT_EQ(sst.EntryText(sst.EntryAt(0)), "b");

  // The last string says 5 characters but the body holds 1.
  Bytes bad = body;
  // Byte 19 is the low byte of the third string's length: 8 bytes of counts, 4 of "z" and 7 of
  // "中a" come before it.
  bad[19] = 5;
  biff::SSTRecord bad_record(biff::kIdSst, bad);
  try {
    sst.Load(bad_record);
    ADD_FAILURE() << "no error";
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "Error reading record");
  }
  // The earlier table is still whole, though two strings of the bad body could be read before the
  // error.
  EXPECT_EQ(sst.Count(), 3);

  // Count says 4 but the body holds 3 strings: the 3 load.
  Bytes short_table = body;
  // Byte 4 is the low byte of the count of distinct strings.
  short_table[4] = 4;
  SST loaded;
  loaded.Load(biff::SSTRecord(biff::kIdSst, short_table));
  ASSERT_EQ(loaded.Count(), 3);
  EXPECT_EQ(loaded.EntryText(loaded.EntryAt(2)), "b");
  // Seven bytes cannot hold the two 32-bit counts, so the record is refused as soon as it is
  // built.
  EXPECT_THROW(biff::SSTRecord(biff::kIdSst, Bytes(7, 0)), XlsError);
}

// ------------------------------------------------------------- text cells

TEST(LabelSSTRecord, CellsKeepTheReferenceCounts) {
  SST sst;
  // Four cells in rows 0 to 3 of column 0, all with format index 15.
  auto a = biff::LabelSSTRecord::CreateFromData(0, 0, 15, &sst);
  auto b = biff::LabelSSTRecord::CreateFromData(1, 0, 15, &sst);
  auto c = biff::LabelSSTRecord::CreateFromData(2, 0, 15, &sst);
  auto d = biff::LabelSSTRecord::CreateFromData(3, 0, 15, &sst);
  for (auto* cell : {a.get(), b.get(), c.get()}) cell->SetAsString("abc");
  d->SetAsString("abd");
  const int64_t abc = a->SSTEntry();
  EXPECT_EQ(sst.RefCount(abc), 3u);
  a->SetAsString("abc");  // the same text again changes nothing
  EXPECT_EQ(sst.RefCount(abc), 3u);
  {
    // The copy holds a reference of its own and gives it back when the block ends.
    auto copy = a->CopyTo();
    EXPECT_EQ(sst.RefCount(abc), 4u);
  }
  EXPECT_EQ(sst.RefCount(abc), 3u);
  // The new text releases "abd", whose only reference this was, and FixRefs can then drop it.
  d->SetValue(Variant::Text("xyz"));
  sst.FixRefs();
  EXPECT_EQ(sst.Count(), 2);  // "abd" is no longer used
  const auto records = SplitRecords(SaveChecked(sst));
  EXPECT_EQ(GetU32(records[0].body.data()), 4u);
  EXPECT_EQ(GetU32(records[0].body.data() + 4), 2u);
  // The index is written into the cell when it is saved.
  const Bytes cell = biff::testing::SaveChecked(*d);
  EXPECT_EQ(cell, RecordBytes(0x00FD, {3, 0, 0, 0, 15, 0, 1, 0, 0, 0}));
  EXPECT_EQ(d->GetValue(), Variant::Text("xyz"));
  c.reset();
  EXPECT_EQ(sst.RefCount(abc), 2u);
}

TEST(LabelSSTRecord, RichTextAndAttachingLoadedCells) {
  SST sst;
  // The second string has option byte 8, which announces runs: a run count of 1 stands before
  // "qr", and the run itself, character 1 with font 4, behind it.
  const Bytes body = {2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 'p', 2, 0, 8, 1, 0, 'q', 'r', 1, 0, 4, 0};
  sst.Load(biff::SSTRecord(biff::kIdSst, body));
  biff::LabelSSTRecord loaded(biff::kIdLabelSst, {0, 0, 1, 0, 15, 0, 1, 0, 0, 0});
  loaded.AttachToSST(&sst);
  // Loading the table counts no references; attaching the cell makes the first one.
  EXPECT_EQ(sst.RefCount(sst.EntryAt(1)), 1u);
  const RichString rich = loaded.AsRichString();
  EXPECT_EQ(rich.value, "qr");
  EXPECT_EQ(rich.rtf_runs, (RTFRunList{{1, 4}}));
  EXPECT_EQ(loaded.AsRTF(), "");

  // A cell past the table's strings loads, and fails when it is read or saved.
  biff::LabelSSTRecord out_of_range(biff::kIdLabelSst, {0, 0, 1, 0, 15, 0, 2, 0, 0, 0});
  out_of_range.AttachToSST(&sst);
  for (const auto& read : std::initializer_list<std::function<void()>>{
           [&] { out_of_range.AsString(); }, [&] { out_of_range.AsRichString(); },
           [&] { out_of_range.GetValue(); }, [&] { biff::testing::SaveChecked(out_of_range); }}) {
    try {
      read();
      ADD_FAILURE() << "no error";
    } catch (const XlsError& e) {
      EXPECT_STREQ(e.what(), "Error reading Excel records. File invalid");
    }
  }
  // Nine bytes are one short of row, column, format and a 32-bit index.
  EXPECT_THROW(biff::LabelSSTRecord(biff::kIdLabelSst, {0, 0, 1, 0, 15, 0, 2, 0, 0}), XlsError);

  auto fresh = biff::LabelSSTRecord::CreateFromData(5, 6, 21, &sst);
  // Text and runs both match the loaded string, so its entry is shared; the same text without runs
  // is a third string.
  fresh->SetAsRichString({"qr", {{1, 4}}});
  EXPECT_EQ(fresh->SSTEntry(), sst.EntryAt(1));
  fresh->SetAsRichString({"qr", {}});
  EXPECT_EQ(sst.Count(), 3);
}

TEST(LabelRecords, LabelAndRStringAreReadAndWrittenBackAsLoaded) {
  const Bytes label_body = {1, 0, 2, 0, 15, 0, 3, 0, 0, 'a', 'b', 'c'};
  // Such a cell carries its text in its own body, so no string table takes part.
  biff::LabelRecord label(biff::kIdLabel, label_body);
  EXPECT_EQ(label.GetValue(), Variant::Text("abc"));
  EXPECT_EQ(biff::testing::SaveChecked(label), RecordBytes(biff::kIdLabel, label_body));

  // After the 16-bit text "中x" come a run count of 1 and the run, character 1 with font 6; saving
  // must give the same bytes back.
  const Bytes rstring_body = {1, 0, 2, 0, 15, 0, 2, 0, 1, 0x2D, 0x4E, 'x', 0, 1, 0, 1, 0, 6, 0};
  biff::RStringRecord rstring(biff::kIdRString, rstring_body);
  EXPECT_EQ(rstring.GetValue(), Variant::Text("中x"));
  EXPECT_EQ(rstring.AsRichString().rtf_runs, (RTFRunList{{1, 6}}));
  EXPECT_EQ(biff::testing::SaveChecked(rstring), RecordBytes(biff::kIdRString, rstring_body));
}

}  // namespace
}  // namespace xls::model
