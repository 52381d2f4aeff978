// Reading: opening the template and small built files, selecting streams,
// sequential reads from ordinary sectors and from the mini stream.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/xls/ole2/cfb_builder.h"
#include "xls/common/little_endian.h"
#include "xls/common/xls_error.h"
#include "xls/ole2/compound_file.h"
#include "xls/ole2/empty_workbook.h"

namespace xls::ole2 {
namespace {

using testing::BuildCfb;
using testing::Bytes;
using testing::CfbEntry;
using testing::ToString;

// Returned as a string because the tests feed it to string streams.
std::string TemplateBytes() {
  const auto t = EmptyWorkbookBytes();
  return {t.begin(), t.end()};
}

// Reads the selected stream from its start to its end. The chunk must be positive, since zero
// would never advance; an empty stream causes no read at all.
std::vector<uint8_t> ReadAll(Ole2File& file, int32_t chunk) {
  std::vector<uint8_t> out(static_cast<size_t>(file.Length()));
  size_t at = 0;
  while (at < out.size()) {
    // Shortens the last read to what is left: 4095 bytes in chunks of 512 are seven full reads and
    // one of 511. Asking for more would throw.
    const int32_t n = static_cast<int32_t>(std::min<size_t>(chunk, out.size() - at));
    file.ReadMem(out.data() + at, n);
    at += static_cast<size_t>(n);
  }
  return out;
}

TEST(CompoundFileReader, OpensTheTemplate) {
  std::istringstream in(TemplateBytes());
  Ole2File file(in);
  EXPECT_FALSE(file.NotXls97());
  EXPECT_EQ(file.Header().SectorSize(), 512u);
  EXPECT_EQ(file.Header().ulMiniSectorCutoff(), 4096u);
  EXPECT_EQ(file.FAT().Count(), 13952u);  // 128 real entries + 108 x 128 FREESECT
  // Sector 24 holds the FAT itself, so its own entry carries the marker and not a successor.
  EXPECT_EQ(file.FAT().Entries()[24], kFatSect);
  // Index 200 lies beyond the 128 entries of the single real FAT sector, in the part that stands
  // for unused header slots.
  EXPECT_EQ(file.FAT().Entries()[200], kFreeSect);
  EXPECT_EQ(file.MiniFAT().Count(), 0u);
  ASSERT_NE(file.Root(), nullptr);
  EXPECT_EQ(file.Root()->ObjType(), STGTY_ROOT);
  // Opening selects no stream, so the length is zero until SelectStream succeeds.
  EXPECT_EQ(file.Length(), 0);
  const auto entries = file.DirectoryEntries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].Name(), u"Workbook");

  file.SelectStream("Workbook");
  EXPECT_EQ(file.Length(), 4096);
  EXPECT_EQ(file.Dir()->SectStart(), 0u);
  // The stream begins with a BOF record: identifier 0x0809 stored low byte first, then its length,
  // 16.
  uint8_t bof[4];
  file.ReadMem(bof, 4);
  EXPECT_EQ(bof[0], 0x09);
  EXPECT_EQ(bof[1], 0x08);
  EXPECT_EQ(bof[2], 16);
  EXPECT_EQ(file.Position(), 4);
}

TEST(CompoundFileReader, StreamNamesMatchIgnoringAsciiCaseOnly) {
  const std::vector<uint8_t> data = Bytes(5000, 3);
  const auto bytes = BuildCfb({{"\xC3\xA9tude", Bytes(100, 1)}, {"Workbook", data}});
  std::istringstream in(ToString(bytes));
  Ole2File file(in);
  for (const char* name : {"Workbook", "workbook", "WORKBOOK", "wOrKbOoK"}) {
    file.SelectStream(name);
    EXPECT_EQ(file.Length(), 5000) << name;
  }
  file.SelectStream("\xC3\xA9tude");  // the same é
  EXPECT_EQ(file.Length(), 100);
  // É differs from é only outside ASCII: no match.
  try {
    // In UTF-8 the two letters differ only in their second byte, 0x89 against 0xA9. ASCII case
    // folding leaves both alone, so the names stay different.
    file.SelectStream("\xC3\x89tude");
    FAIL() << "matched";
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "The file \"\" is invalid");
  }
  // A failed selection also drops the stream selected before it, so later reads cannot carry on in
  // the wrong one.
  EXPECT_EQ(file.Dir(), nullptr);
  // One name is longer than the stored one and the next is a prefix of it; both must fail, as the
  // whole name has to match.
  EXPECT_THROW(file.SelectStream("Workbook2"), XlsError);
  EXPECT_THROW(file.SelectStream("Work"), XlsError);
}

// Streams below the cut-off come from the mini stream, the others from
// ordinary sectors; either way every byte comes back, in any chunk size.
TEST(CompoundFileReader, ReadsOrdinaryAndMiniStreams) {
  // 4095 and 4096 sit on either side of the cut-off: the first is the longest stream kept in the
  // mini stream, the second the shortest in ordinary sectors.
  const std::vector<CfbEntry> entries = {
      {"Mini4095", Bytes(4095, 11)}, {"Big4096", Bytes(4096, 22)}, {"Tiny", Bytes(1, 33)},
      {"Odd", Bytes(777, 44)},       {"Large", Bytes(70001, 55)},  {"Empty", {}},
  };
  const auto bytes = BuildCfb(entries);
  std::istringstream in(ToString(bytes));
  Ole2File file(in);
  EXPECT_GT(file.MiniFAT().Count(), 0u);
  for (const auto& e : entries) {
    // 63, 64 and 65 straddle the 64-byte mini sector, 512 is one ordinary sector, and 100000
    // exceeds the longest stream, so it is read in one call.
    for (int32_t chunk : {1, 63, 64, 65, 512, 8224, 100000}) {
      // Selecting again puts the position back to the start; without it the second chunk size
      // would begin at the end of the stream.
      file.SelectStream(e.name);
      EXPECT_EQ(ReadAll(file, chunk), e.data) << e.name << " chunk " << chunk;
      EXPECT_TRUE(file.Eof());
    }
  }
}

TEST(CompoundFileReader, ReadingEndsExactlyAtTheStreamEnd) {
  for (size_t size : {4095u, 4096u}) {
    const auto bytes = BuildCfb({{"S", Bytes(size, 5)}});
    std::istringstream in(ToString(bytes));
    Ole2File file(in);
    file.SelectStream("S");
    // The extra byte and the 0xAB fill show whether a refused read has written anything.
    std::vector<uint8_t> buf(size + 1, 0xAB);
    file.ReadMem(buf.data(), 10);
    // NextEof looks ahead from the current position. With 4096 bytes and position 10, 4085 bytes
    // ahead is still inside the stream and 4086 is its end.
    EXPECT_FALSE(file.NextEof(static_cast<int64_t>(size) - 11));
    EXPECT_TRUE(file.NextEof(static_cast<int64_t>(size) - 10));
    // One byte more than is left: the excess is 1 and nothing is read.
    try {
      file.ReadMem(buf.data(), static_cast<int32_t>(size) - 9);
      FAIL() << "read past the end";
    } catch (const XlsError& e) {
      EXPECT_STREQ(e.what(), "End of stream reached with 1 bytes left to read");
    }
    // The refused read is all or nothing: position and buffer are as before, so the read of the
    // exact remainder below can still succeed.
    EXPECT_EQ(file.Position(), 10);
    EXPECT_EQ(buf[10], 0xAB);
    file.ReadMem(buf.data() + 10, static_cast<int32_t>(size) - 10);
    EXPECT_TRUE(file.Eof());
    // Drops the guard byte, which was never part of the stream, before the contents are compared.
    buf.resize(size);
    EXPECT_EQ(buf, Bytes(size, 5));
  }
}

// Without a selected stream a read is silently ignored, not refused. Length and position are both
// zero, which is why Eof holds.
TEST(CompoundFileReader, ReadBeforeSelectDoesNothing) {
  std::istringstream in(TemplateBytes());
  Ole2File file(in);
  uint8_t buf[4] = {1, 2, 3, 4};
  file.ReadMem(buf, 4);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[3], 4);
  EXPECT_EQ(file.Position(), 0);
  EXPECT_TRUE(file.Eof());
}

TEST(CompoundFileReader, OpensAtTheStreamPosition) {
  std::string bytes = "some leading bytes" + TemplateBytes();
  std::istringstream in(bytes);
  // The leading text is 18 bytes long. Sector offsets must count from this position, not from the
  // start of the input.
  in.seekg(18);
  Ole2File file(in);
  file.SelectStream("Workbook");
  uint8_t bof[2];
  file.ReadMem(bof, 2);
  EXPECT_EQ(bof[0], 0x09);
  EXPECT_EQ(file.Header().StartOfs(), 18);
}

TEST(CompoundFileReader, AvoidingExceptionsLeavesTheStreamWhereItWas) {
  // Two ways to be no compound file: too short for a header, and full length with a wrong first
  // signature byte.
  for (const std::string& bytes : {std::string(75, '\0'), std::string("x") + TemplateBytes().substr(1)}) {
    // The two bytes in front make the restored position, 2, differ from a plain rewind to 0.
    std::istringstream in("ab" + bytes);
    in.seekg(2);
    Ole2File file(in, true);
    EXPECT_TRUE(file.NotXls97());
    EXPECT_EQ(in.tellg(), 2);
    // Only opening is quiet; using the unrecognised file afterwards still throws.
    EXPECT_THROW(file.SelectStream("Workbook"), XlsError);
  }
}

// FAT and directory in front, then one 4096-byte stream in sectors 2-9.
std::vector<uint8_t> FatFirstFile(const std::vector<uint8_t>& data) {
  // Eleven blocks of 512 bytes: the header, the FAT in sector 0, the directory in sector 1 and the
  // data in sectors 2-9. With the data last, cutting the end off damages the stream alone and
  // leaves the tables whole.
  std::vector<uint8_t> f(512 * 11, 0);
  const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(sig, sig + 8, f.begin());
  // Sizes are stored as powers of two: 9 gives 512-byte sectors and 6 gives 64-byte mini sectors.
  PutU16(&f[30], 9);
  PutU16(&f[32], 6);
  PutU32(&f[44], 1);
  PutU32(&f[48], 1);
  PutU32(&f[56], 4096);
  PutU32(&f[60], kEndOfChain);
  PutU32(&f[68], kEndOfChain);
  // The header has 109 slots for FAT sector numbers; the first names sector 0 and the others are
  // marked unused.
  for (int i = 0; i < 109; ++i) PutU32(&f[76 + 4 * i], i == 0 ? 0 : kFreeSect);
  uint8_t* fat = &f[512];
  for (int i = 0; i < 128; ++i) PutU32(fat + 4 * i, kFreeSect);
  PutU32(fat, kFatSect);
  PutU32(fat + 4, kEndOfChain);
  // Each entry holds the number of the next sector, so 2 points to 3 and so on up to 8 pointing to
  // 9, which ends the chain.
  for (uint32_t s = 2; s < 9; ++s) PutU32(fat + 4 * s, s + 1);
  PutU32(fat + 4 * 9, kEndOfChain);
  uint8_t* dir = &f[1024];
  for (int e = 0; e < 4; ++e) {
    // The sibling and child links must say "none" explicitly, because zero would be a valid
    // reference to entry 0.
    for (int o : {68, 72, 76}) PutU32(dir + 128 * e + o, kNoStream);
  }
  const std::u16string names[2] = {u"Root Entry", u"Workbook"};
  for (int e = 0; e < 2; ++e) {
    for (size_t c = 0; c < names[e].size(); ++c) PutU16(dir + 128 * e + 2 * c, names[e][c]);
    // The length counts bytes and includes the terminating zero: "Workbook" gives 8 * 2 + 2 = 18.
    PutU16(dir + 128 * e + 64, static_cast<uint16_t>(names[e].size() * 2 + 2));
  }
  dir[66] = STGTY_ROOT;
  // Makes entry 1, "Workbook", the child of the root. The root's own start sector is an end
  // marker, as there is no mini stream.
  PutU32(dir + 76, 1);
  PutU32(dir + 116, kEndOfChain);
  dir[128 + 66] = STGTY_STREAM;
  PutU32(dir + 128 + 116, 2);
  // 4096 is exactly the cut-off, so the stream is looked up in ordinary sectors.
  PutU32(dir + 128 + 120, 4096);
  std::copy(data.begin(), data.end(), f.begin() + 512 * 3);
  return f;
}

TEST(CompoundFileReader, AFileCutShortIsRefused) {
  const std::vector<uint8_t> data = Bytes(4096, 9);
  auto bytes = FatFirstFile(data);
  {
    std::istringstream in(ToString(bytes));
    Ole2File file(in);
    file.SelectStream("Workbook");
    EXPECT_EQ(ReadAll(file, 300), data);
  }
  // Cut inside the stream's sectors, and by one byte of the last sector: the
  // zeros a reader would make up past the end are no part of the file.
  for (size_t size : {size_t{512 * 3 + 1000}, bytes.size() - 1}) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    std::istringstream in(ToString(cut));
    try {
      // Opening, selecting and reading share one try block: the test fixes the error but not the
      // step that detects it.
      Ole2File file(in);
      file.SelectStream("Workbook");
      ReadAll(file, 300);
      ADD_FAILURE() << "a file cut at " << size << " was read";
    } catch (const XlsError& e) {
      EXPECT_STREQ(e.what(), "Error reading Excel records. File invalid");
    }
  }
}

}  // namespace
}  // namespace xls::ole2
