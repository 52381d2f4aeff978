// The embedded template, byte for byte: container header, FAT, directory,
// both property streams and the 94 records of its Workbook stream.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xls/common/little_endian.h"
#include "xls/ole2/empty_workbook.h"
#include "xls/ole2/ole2_constants.h"

namespace xls::ole2 {
namespace {

// Each pair of hex digits becomes one byte, so "feff" gives FE FF. The bound i + 1 < size leaves
// out a lone last digit, and an empty string gives an empty vector.
std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The tests read the template by absolute byte offset. The 512-byte header comes before sector 0,
// so Sector(0) is 512 and the last sector, 25, starts at 13312.
class EmptyWorkbookTest : public ::testing::Test {
 protected:
  std::span<const uint8_t> t_ = EmptyWorkbookBytes();
  uint32_t U32(size_t offset) const { return GetU32(t_, offset); }
  uint16_t U16(size_t offset) const { return GetU16(t_, offset); }
  // Offset of sector n.
  static size_t Sector(size_t n) { return 512 + n * 512; }
};

TEST_F(EmptyWorkbookTest, Header) {
  // The header and 26 sectors of 512 bytes make 13824. This is an ASSERT because the reads below
  // need those bytes to be there.
  ASSERT_EQ(t_.size(), 13824u);
  EXPECT_TRUE(std::equal(std::begin(kFileSignature), std::end(kFileSignature), t_.begin()));
  for (size_t i = 8; i < 24; ++i) EXPECT_EQ(t_[i], 0) << i;
  EXPECT_EQ(U16(24), 0x003E);
  EXPECT_EQ(U16(26), 0x0003);
  EXPECT_EQ(U16(28), 0xFFFE);
  // Sizes are stored as powers of two: 9 means sectors of 512 bytes, which Sector() relies on, and
  // 6 means mini sectors of 64.
  EXPECT_EQ(U16(30), 9);
  EXPECT_EQ(U16(32), 6);
  for (size_t i = 34; i < 44; ++i) EXPECT_EQ(t_[i], 0) << i;
  EXPECT_EQ(U32(44), 1u);
  EXPECT_EQ(U32(48), 25u);
  EXPECT_EQ(U32(52), 0u);
  // Streams shorter than this would belong in the mini stream. The three streams here are exactly
  // 4096 bytes long, so they use ordinary sectors and the MiniFAT start and count below stay
  // empty.
  EXPECT_EQ(U32(56), 4096u);
  EXPECT_EQ(U32(60), kEndOfChain);
  EXPECT_EQ(U32(64), 0u);
  EXPECT_EQ(U32(68), kEndOfChain);
  EXPECT_EQ(U32(72), 0u);
  // The list of FAT sectors has 109 slots and runs from offset 76 to the header's end at 512. Only
  // the first is taken, by sector 24.
  EXPECT_EQ(U32(76), 24u);
  for (size_t i = 1; i < 109; ++i) EXPECT_EQ(U32(76 + 4 * i), kFreeSect) << i;
}

TEST_F(EmptyWorkbookTest, Fat) {
  std::vector<uint32_t> expected;
  // Three chains of eight sectors: entries 0 to 6 name the next sector, 7 ends the chain, and the
  // same pattern repeats from 8 and from 16.
  for (uint32_t first : {0u, 8u, 16u}) {
    for (uint32_t s = first + 1; s < first + 8; ++s) expected.push_back(s);
    expected.push_back(kEndOfChain);
  }
  // Entry 24 is the FAT's own sector and 25 the directory, a chain of one. Free marks fill the
  // rest of the 128 entries that fit in a sector.
  expected.push_back(kFatSect);
  expected.push_back(kEndOfChain);
  expected.resize(128, kFreeSect);
  for (size_t i = 0; i < 128; ++i) EXPECT_EQ(U32(Sector(24) + 4 * i), expected[i]) << i;
}

TEST_F(EmptyWorkbookTest, Directory) {
  struct Entry {
    std::u16string name;
    uint8_t type;
    uint32_t left, right, child, start, size;
  };
  // The array index is the number that the links use: the root's child is 2, with 1 to its left
  // and 3 to its right. Siblings are ordered by name length first, so 8 characters come before 19
  // and 27. The last name is split after its escape because D is a hex digit and would be read as
  // part of it.
  const Entry entries[4] = {
      {u"Root Entry", STGTY_ROOT, kNoStream, kNoStream, 2, kEndOfChain, 0},
      {u"Workbook", STGTY_STREAM, kNoStream, kNoStream, kNoStream, 0, 4096},
      {u"\x05SummaryInformation", STGTY_STREAM, 1, 3, kNoStream, 8, 4096},
      {u"\x05" u"DocumentSummaryInformation", STGTY_STREAM, kNoStream, kNoStream, kNoStream, 16, 4096},
  };
  const std::vector<uint8_t> root_clsid = Hex("2008020000000000c000000000000046");
  for (size_t e = 0; e < 4; ++e) {
    const size_t p = Sector(25) + 128 * e;
    // Fields not set below are compared as zero too, among them the creation time at offset 100
    // and the bytes behind a short name.
    std::vector<uint8_t> expected(128, 0);
    for (size_t c = 0; c < entries[e].name.size(); ++c) PutU16(&expected[2 * c], entries[e].name[c]);
    // The length is in bytes and includes the two-byte terminator: Workbook gives 8 * 2 + 2 = 18.
    PutU16(&expected[64], static_cast<uint16_t>(entries[e].name.size() * 2 + 2));
    expected[66] = entries[e].type;
    expected[67] = DECOLOR_BLACK;
    PutU32(&expected[68], entries[e].left);
    PutU32(&expected[72], entries[e].right);
    PutU32(&expected[76], entries[e].child);
    if (e == 0) {
      std::copy(root_clsid.begin(), root_clsid.end(), expected.begin() + 80);
      PutU64(&expected[108], 0x01C8E78DEEB8E9C0ull);  // modification time
    }
    PutU32(&expected[116], entries[e].start);
    PutU32(&expected[120], entries[e].size);
    EXPECT_EQ(std::vector<uint8_t>(t_.begin() + p, t_.begin() + p + 128), expected) << "entry " << e;
  }
}

TEST_F(EmptyWorkbookTest, PropertyStreams) {
  const std::vector<uint8_t> summary = Hex(
      "feff0000050202000000000000000000000000000000000001000000e0859ff2f94f6810ab9108002b27b3d93000000098000000"
      "0700000001000000400000000400000048000000080000005400000012000000600000000c000000780000000d00000084000000"
      "130000009000000002000000e40400001e00000004000000610000001e00000004000000610000001e000000100000004d696372"
      "6f736f667420457863656c004000000080d404e3b96cc301400000000092560dba6cc3010300000000000000");
  // Adjacent literals are joined before Hex runs, so a line may break inside a byte: 381 followed
  // by 30b reads as 38 13 0b.
  const std::vector<uint8_t> document = Hex(
      "feff000005020200000000000000000000000000000000000100000002d5cdd59c2e1b10939708002b2cf9ae30000000c4000000"
      "0900000001000000500000000f0000005800000017000000640000000b0000006c0000001000000074000000130000007c000000"
      "16000000840000000d0000008c0000000c0000009f00000002000000e40400001e000000040000006100000003000000381"
      "30b000b000000000000000b000000000000000b000000000000000b000000000000001e1000000100000007000000536865657"
      "431000c100000020000001e0000000b000000576f726b7368656574730003000000010000000000");
  // These two guard the test's own data, so that digits lost from the hex text are not taken for a
  // wrong template.
  ASSERT_EQ(summary.size(), 200u);
  ASSERT_EQ(document.size(), 244u);
  std::vector<uint8_t> expected = summary;
  expected.resize(4096, 0);
  EXPECT_EQ(std::vector<uint8_t>(t_.begin() + Sector(8), t_.begin() + Sector(16)), expected);
  expected = document;
  expected.resize(4096, 0);
  EXPECT_EQ(std::vector<uint8_t>(t_.begin() + Sector(16), t_.begin() + Sector(24)), expected);
}

TEST_F(EmptyWorkbookTest, WorkbookRecords) {
  struct Record {
    uint32_t offset;
    uint16_t id;
    uint16_t size;
  };
  // (offset, id, body size) of the 94 records.
  const std::vector<Record> records = {
      {0, 0x0809, 16},    {20, 0x00E1, 2},    {26, 0x00C1, 2},    {32, 0x00E2, 0},    {36, 0x005C, 112},
      {152, 0x0042, 2},   {158, 0x0161, 2},   {164, 0x01C0, 0},   {168, 0x013D, 2},   {174, 0x009C, 2},
      {180, 0x0019, 2},   {186, 0x0012, 2},   {192, 0x0013, 2},   {198, 0x01AF, 2},   {204, 0x01BC, 2},
      {210, 0x003D, 18},  {232, 0x0040, 2},   {238, 0x008D, 2},   {244, 0x0022, 2},   {250, 0x000E, 2},
      {256, 0x01B7, 2},   {262, 0x00DA, 2},   {268, 0x0031, 26},  {298, 0x0031, 26},  {328, 0x0031, 26},
      {358, 0x0031, 26},  {388, 0x041E, 30},  {422, 0x041E, 35},  {461, 0x041E, 36},  {501, 0x041E, 41},
      {546, 0x041E, 64},  {614, 0x041E, 46},  {664, 0x041E, 72},  {740, 0x041E, 54},  {798, 0x00E0, 20},
      {822, 0x00E0, 20},  {846, 0x00E0, 20},  {870, 0x00E0, 20},  {894, 0x00E0, 20},  {918, 0x00E0, 20},
      {942, 0x00E0, 20},  {966, 0x00E0, 20},  {990, 0x00E0, 20},  {1014, 0x00E0, 20}, {1038, 0x00E0, 20},
      {1062, 0x00E0, 20}, {1086, 0x00E0, 20}, {1110, 0x00E0, 20}, {1134, 0x00E0, 20}, {1158, 0x00E0, 20},
      {1182, 0x00E0, 20}, {1206, 0x00E0, 20}, {1230, 0x00E0, 20}, {1254, 0x00E0, 20}, {1278, 0x00E0, 20},
      {1302, 0x0293, 4},  {1310, 0x0293, 4},  {1318, 0x0293, 4},  {1326, 0x0293, 4},  {1334, 0x0293, 4},
      {1342, 0x0293, 4},  {1350, 0x0160, 2},  {1356, 0x0085, 14}, {1374, 0x008C, 4},  {1382, 0x01C1, 8},
      {1394, 0x00FC, 8},  {1406, 0x00FF, 2},  {1412, 0x0863, 21}, {1437, 0x000A, 0},  {1441, 0x0809, 16},
      {1461, 0x020B, 16}, {1481, 0x000D, 2},  {1487, 0x000C, 2},  {1493, 0x000F, 2},  {1499, 0x0011, 2},
      {1505, 0x0010, 8},  {1517, 0x005F, 2},  {1523, 0x002A, 2},  {1529, 0x002B, 2},  {1535, 0x0082, 2},
      {1541, 0x0080, 8},  {1553, 0x0225, 4},  {1561, 0x0081, 2},  {1567, 0x0014, 0},  {1571, 0x0015, 0},
      {1575, 0x0083, 2},  {1581, 0x0084, 2},  {1587, 0x00A1, 34}, {1625, 0x0055, 2},  {1631, 0x0200, 14},
      {1649, 0x023E, 18}, {1671, 0x001D, 15}, {1690, 0x00EF, 6},  {1700, 0x000A, 0},
  };
  ASSERT_EQ(records.size(), 94u);
  const std::span<const uint8_t> wb = t_.subspan(Sector(0), 4096);
  // Offsets count from the start of the stream. Four bytes of id and size come before each body,
  // so a first body of 16 puts the second record at 20.
  size_t pos = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    // pos advances by the sizes read from the stream, not by the table, so a wrong size shows at
    // the next record and ends the test there.
    ASSERT_EQ(pos, records[i].offset) << "record " << i + 1;
    EXPECT_EQ(GetU16(wb, pos), records[i].id) << "record " << i + 1;
    EXPECT_EQ(GetU16(wb, pos + 2), records[i].size) << "record " << i + 1;
    pos += 4 + GetU16(wb, pos + 2);
  }
  EXPECT_EQ(pos, 1704u);
  for (size_t i = pos; i < 4096; ++i) ASSERT_EQ(wb[i], 0) << i;

  // A few bodies the rest of the engine relies on.
  EXPECT_EQ(GetU32(wb, 1356 + 4), 1441u);  // BOUNDSHEET: offset of the sheet's BOF
  // The name follows the 4-byte record header and 8 bytes of sheet offset, options, length and
  // string flags, hence 12.
  EXPECT_EQ(std::string(wb.begin() + 1356 + 12, wb.begin() + 1356 + 18), "Sheet1");
  EXPECT_EQ(GetU32(wb, 1461 + 4 + 12), 1625u);  // INDEX: offset of DEFCOLWIDTH
  EXPECT_EQ(GetU16(wb, 1441 + 4 + 2), 0x0010);   // the sheet's BOF type
  EXPECT_EQ(GetDouble(wb, 1505 + 4), 0.001);     // DELTA
  // XF records start at 798 and take 24 bytes each, so XF 20 is at 798 + 20 * 24 = 1278. Bit 2 of
  // this field marks a style XF: it is set in 0xFFF5 and clear in the 0x0001 of XF 15.
  EXPECT_EQ(GetU16(wb, 1278 + 4 + 4), 0xFFF5);   // XF 20 is a style XF
  EXPECT_EQ(GetU16(wb, 1158 + 4 + 4), 0x0001);   // XF 15: the cell XF of cells without a format
}

}  // namespace
}  // namespace xls::ole2
