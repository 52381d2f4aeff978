// Writing: the container skeleton of the template, the sizes of the saved
// file, the FAT and DIFAT sizing, completion on destruction, and copies of
// containers with mini streams, storages and multi-sector directories.

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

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
using testing::ToBytes;
using testing::ToString;

std::string TemplateBytes() {
  const auto t = EmptyWorkbookBytes();
  return {t.begin(), t.end()};
}

// Writes `stream` as the new "Workbook" of a copy of `source`.
std::string SaveWith(const std::string& source, const std::vector<uint8_t>& stream, const char* name = "Workbook") {
  std::istringstream in(source);
  std::ostringstream out;
  {
    // The inner scope matters: the destructor completes the file, so the output may be taken only
    // after the scope has ended.
    Ole2File file(in);
    file.PrepareForWrite(out, name, {});
    // Write in uneven pieces, as the record writer does.
    size_t at = 0;
    // The sizes run 1, 4, 13, 40, 121 and so on. The remainder keeps them between 1 and 8229, so
    // the loop always advances and pieces fall across sector borders at varying places.
    for (size_t piece = 1; at < stream.size(); piece = piece * 3 % 8229 + 1) {
      const size_t n = std::min(piece, stream.size() - at);
      file.WriteRaw(stream.data() + at, n);
      at += n;
    }
    // The position counts the bytes written, not the padded size that ends up in the directory.
    EXPECT_EQ(file.Position(), static_cast<int64_t>(stream.size()));
  }
  return out.str();
}

// Opens the file anew on each call, so a result depends only on the saved bytes and not on the
// state of the writer.
std::vector<uint8_t> ReadStream(const std::string& file_bytes, const std::string& name) {
  std::istringstream in(file_bytes);
  Ole2File file(in);
  file.SelectStream(name);
  std::vector<uint8_t> out(static_cast<size_t>(file.Length()));
  if (!out.empty()) file.ReadMem(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

uint32_t FileU32(const std::string& bytes, size_t offset) {
  return GetU32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

// Saves the template without writing any stream data, so everything in the result comes from
// PrepareForWrite and the completion in the destructor. Selecting and reading first shows that a
// reader in use can still be turned into a writer.
std::string Skeleton() {
  std::istringstream in(TemplateBytes());
  std::ostringstream out;
  {
    Ole2File file(in);
    file.SelectStream("Workbook");
    uint8_t bof[4];
    file.ReadMem(bof, 4);
    file.PrepareForWrite(out, "Workbook", {});
  }
  return out.str();
}

TEST(CompoundFileWriter, SkeletonOfTheTemplate) {
  const std::string skeleton = Skeleton();
  // 28 blocks of 512 bytes: the header, 16 copied sectors (0-15), the directory (16), eight for
  // Workbook (17-24), a zero sector (25) and the FAT (26).
  ASSERT_EQ(skeleton.size(), 14336u);
  const std::string t = TemplateBytes();
  // Header: only the counts and sector numbers differ from the template's.
  EXPECT_EQ(skeleton.substr(0, 44), t.substr(0, 44));
  EXPECT_EQ(FileU32(skeleton, 44), 1u);   // csectFat
  // The directory directly follows the copied sectors; in the template it was sector 25.
  EXPECT_EQ(FileU32(skeleton, 48), 16u);  // sectDirStart
  EXPECT_EQ(skeleton.substr(52, 16), t.substr(52, 16));
  EXPECT_EQ(FileU32(skeleton, 68), kEndOfChain);
  EXPECT_EQ(FileU32(skeleton, 72), 0u);
  EXPECT_EQ(FileU32(skeleton, 76), 26u);  // FAT sector 18 + nS
  for (size_t i = 1; i < 109; ++i) EXPECT_EQ(FileU32(skeleton, 76 + 4 * i), kFreeSect);

  // FAT: 1..7, END, 9..15, END, END, 18..24, END, FREE (the zero sector after
  // the data belongs to no chain), FATSECT, then FREESECT.
  std::vector<uint32_t> expected;
  // The value at index i is the sector after i, so the list starts with 1. Two chains of eight
  // sectors come first, then the directory alone, then Workbook.
  for (uint32_t s = 1; s <= 7; ++s) expected.push_back(s);
  expected.push_back(kEndOfChain);
  for (uint32_t s = 9; s <= 15; ++s) expected.push_back(s);
  expected.push_back(kEndOfChain);
  expected.push_back(kEndOfChain);
  for (uint32_t s = 18; s <= 24; ++s) expected.push_back(s);
  expected.push_back(kEndOfChain);
  expected.push_back(kFreeSect);
  expected.push_back(kFatSect);
  expected.resize(128, kFreeSect);
  const size_t fat_pos = 512 + 26 * 512;
  for (size_t i = 0; i < 128; ++i) EXPECT_EQ(FileU32(skeleton, fat_pos + 4 * i), expected[i]) << i;

  // Property streams copied, directory copied with the new Workbook place.
  EXPECT_EQ(skeleton.substr(512, 8192), t.substr(512 + 8 * 512, 8192));
  const size_t dir_pos = 512 + 16 * 512;
  const std::string dir = skeleton.substr(dir_pos, 512);
  const std::string tdir = t.substr(512 + 25 * 512, 512);
  EXPECT_EQ(dir.substr(0, 128), tdir.substr(0, 128));
  // Stops before byte 116, where the start sector and the size follow; those are set by the writer
  // and checked on their own.
  EXPECT_EQ(dir.substr(128, 116), tdir.substr(128, 116));
  EXPECT_EQ(FileU32(skeleton, dir_pos + 128 + 116), 17u);
  EXPECT_EQ(FileU32(skeleton, dir_pos + 128 + 120), 4096u);
  // The two property streams move with their data and now start at 0 and 8.
  EXPECT_EQ(FileU32(skeleton, dir_pos + 256 + 116), 0u);
  EXPECT_EQ(FileU32(skeleton, dir_pos + 384 + 116), 8u);
  // Workbook data and the zero sector after it: all zero.
  EXPECT_EQ(skeleton.substr(512 + 17 * 512, 9 * 512), std::string(9 * 512, '\0'));
  EXPECT_EQ(ReadStream(skeleton, "Workbook"), std::vector<uint8_t>(4096, 0));
}

// Goes through both sides of each size at which the layout changes: the 4096-byte minimum and the
// point where one FAT sector is full.
TEST(CompoundFileWriter, FileSizeFollowsTheStreamSize) {
  const std::string skeleton = Skeleton();
  struct Case {
    size_t stream;
    size_t file;
    // The size the directory gives for the stream; shorter data is padded to 4096.
    uint32_t recorded;
  };
  // 55808 bytes are 109 sectors, and 17 + 109 + 1 + 1 = 128 sectors plus the header make 66048.
  // One byte more needs a data sector and also a second FAT sector, so the file grows by 1024.
  for (const Case& c : {Case{0, 14336, 4096}, Case{1703, 14336, 4096}, Case{4096, 14336, 4096},
                        Case{4097, 14848, 4097}, Case{55808, 66048, 55808}, Case{55809, 67072, 55809}}) {
    const std::vector<uint8_t> data = Bytes(c.stream, static_cast<uint8_t>(c.stream));
    const std::string saved = SaveWith(skeleton, data);
    EXPECT_EQ(saved.size(), c.file) << c.stream;
    std::vector<uint8_t> expected = data;
    // Adds the zero padding a reader gets back for short data; from 4096 bytes on it changes
    // nothing.
    expected.resize(c.recorded, 0);
    EXPECT_EQ(ReadStream(saved, "Workbook"), expected) << c.stream;
    // Other streams unchanged.
    EXPECT_EQ(ReadStream(saved, "\x05SummaryInformation"), ReadStream(TemplateBytes(), "\x05SummaryInformation"));
  }
}

TEST(CompoundFileWriter, FatOfOneFullSectorEndsTheFile) {
  // nS = 109: N + K = 128 entries, the FAT sector is the last sector.
  const std::string saved = SaveWith(Skeleton(), Bytes(55808, 1));
  ASSERT_EQ(saved.size(), 66048u);
  const size_t fat_pos = saved.size() - 512;
  // The last of the 128 sectors, numbered from 0, is the FAT itself, and its entry is the last one
  // in it.
  EXPECT_EQ(FileU32(saved, 76), 127u);
  // Workbook starts at sector 17, after 16 copied sectors and the directory, so its 109 sectors
  // run from 17 to 125.
  EXPECT_EQ(FileU32(saved, fat_pos + 4 * 17), 18u);
  EXPECT_EQ(FileU32(saved, fat_pos + 4 * 124), 125u);
  EXPECT_EQ(FileU32(saved, fat_pos + 4 * 125), kEndOfChain);  // last data sector
  EXPECT_EQ(FileU32(saved, fat_pos + 4 * 126), kFreeSect);    // the zero sector after it
  EXPECT_EQ(FileU32(saved, fat_pos + 4 * 127), kFatSect);
}

TEST(CompoundFileWriter, SavingTwiceGivesTheSameBytes) {
  const std::string skeleton = Skeleton();
  const std::vector<uint8_t> data = Bytes(30000, 77);
  // Equal input must give equal bytes, so nothing such as a time or uninitialised padding may
  // reach the output.
  EXPECT_EQ(SaveWith(skeleton, data), SaveWith(skeleton, data));
  EXPECT_EQ(Skeleton(), skeleton);
}

TEST(CompoundFileWriter, MoreThan109FatSectorsUseADifatSector) {
  // C = 17 copied sectors; 7,100,000 bytes give nS = 13868, N = 13887 with
  // one DIFAT sector, and K = 110 FAT sectors.
  const std::vector<uint8_t> data = Bytes(7100000, 3);
  const std::string saved = SaveWith(Skeleton(), data);
  // The names are the sector counts: c copied sectors including the directory, ns data sectors, d
  // DIFAT and k FAT sectors. The 1 added below is the zero sector after the data. The total of
  // 13997 entries needs 109.4 FAT sectors, hence 110.
  const uint32_t c = 17, ns = 13868, d = 1, k = 110;
  EXPECT_EQ(saved.size(), 512u + (c + ns + 1 + d + k) * 512u);
  EXPECT_EQ(FileU32(saved, 44), k);
  EXPECT_EQ(FileU32(saved, 68), c + ns + 1);  // sectDifStart
  EXPECT_EQ(FileU32(saved, 72), d);
  const uint32_t first_fat = c + ns + 1 + d;
  // The header has room for the first 109 FAT sector numbers; the 110th has to go to the first
  // slot of the DIFAT sector.
  for (uint32_t i = 0; i < 109; ++i) ASSERT_EQ(FileU32(saved, 76 + 4 * i), first_fat + i);
  const size_t difat_pos = 512 + static_cast<size_t>(c + ns + 1) * 512;
  EXPECT_EQ(FileU32(saved, difat_pos), first_fat + 109);
  // Runs through slot 127 as well, the link to a next DIFAT sector, which is unused here.
  for (size_t i = 1; i < 128; ++i) ASSERT_EQ(FileU32(saved, difat_pos + 4 * i), kFreeSect) << i;
  // FAT: DIFSECT for the DIFAT sector, FATSECT for the FAT's own sectors.
  const size_t fat_pos = difat_pos + 512;
  EXPECT_EQ(FileU32(saved, fat_pos + 4 * (c + ns - 1)), kEndOfChain);
  EXPECT_EQ(FileU32(saved, fat_pos + 4 * (c + ns)), kFreeSect);
  EXPECT_EQ(FileU32(saved, fat_pos + 4 * (c + ns + 1)), kDifSect);
  for (uint32_t i = 0; i < k; ++i) ASSERT_EQ(FileU32(saved, fat_pos + 4 * (first_fat + i)), kFatSect);
  // The first entry past the end of the file; the rest of the last FAT sector must be marked free.
  EXPECT_EQ(FileU32(saved, fat_pos + 4 * (first_fat + k)), kFreeSect);

  // And it reads back, through the DIFAT.
  std::istringstream in(saved);
  Ole2File file(in);
  EXPECT_EQ(file.FAT().Count(), (109u + 127u) * 128u);  // the DIFAT sector's free slots count as FREESECT sectors
  file.SelectStream("Workbook");
  std::vector<uint8_t> back(data.size());
  file.ReadMem(back.data(), static_cast<int32_t>(back.size()));
  EXPECT_EQ(back, data);
  EXPECT_TRUE(file.Eof());
}

TEST(CompoundFileWriter, SizingLoopAcrossManyDifatSectors) {
  // Enough sectors for 109 + 127 + 1 FAT sectors: two DIFAT sectors, the
  // first linking to the second, the second ending in FREESECT.
  const size_t stream = (237u * 128u - 17u - 1u - 2u - 237u) * 512u;
  // The FAT also has to describe its own sectors and those of the DIFAT, so the counts depend on
  // each other. The size is chosen to fill 237 * 128 = 30336 entries exactly: 30079 data sectors
  // plus 17 + 1 + 2 + 237 others.
  const std::vector<uint8_t> data = Bytes(stream, 8);
  const std::string saved = SaveWith(Skeleton(), data);
  const uint32_t k = FileU32(saved, 44), d = FileU32(saved, 72), dif = FileU32(saved, 68);
  EXPECT_EQ(k, 237u);
  EXPECT_EQ(d, 2u);
  const size_t first = 512 + static_cast<size_t>(dif) * 512;
  // A DIFAT sector holds 127 FAT sector numbers, and its last four bytes, at 508, hold the link to
  // the next one.
  EXPECT_EQ(FileU32(saved, first + 508), dif + 1);
  EXPECT_EQ(FileU32(saved, first + 512 + 508), kFreeSect);
  // The FAT follows the two DIFAT sectors. The header lists its sectors 0-108 and the first DIFAT
  // sector 109-235, so the second one begins with 236.
  EXPECT_EQ(FileU32(saved, first + 512), dif + 2 + 109 + 127);  // FAT sector 236
  std::istringstream in(saved);
  Ole2File file(in);
  file.SelectStream("Workbook");
  std::vector<uint8_t> back(data.size());
  file.ReadMem(back.data(), static_cast<int32_t>(back.size()));
  EXPECT_EQ(back, data);
}

TEST(CompoundFileWriter, CopiesEveryOtherStreamAndStorage) {
  // Mini streams, a storage with children, a big stream, the target in the
  // mini stream, and enough entries for a directory of several sectors.
  std::vector<CfbEntry> entries = {
      {"Workbook", Bytes(1500, 1)},
      {"\x05SummaryInformation", Bytes(300, 2)},
      {"Big", Bytes(9000, 3)},
      {"Storage", {}, true},
      {"Inner", Bytes(200, 4), false, 4},
      {"InnerBig", Bytes(5000, 5), false, 4},
  };
  // The first of these has length zero, so an empty stream is copied as well; the others, up to
  // 560 bytes, belong in the mini stream.
  for (int i = 0; i < 9; ++i) entries.push_back({"S" + std::to_string(i), Bytes(70 * i, static_cast<uint8_t>(i))});
  const std::string source = ToString(BuildCfb(entries));
  const std::vector<uint8_t> data = Bytes(12345, 99);
  const std::string saved = SaveWith(source, data);

  std::istringstream in(saved);
  Ole2File file(in);
  const auto dir = file.DirectoryEntries();
  // The root and 15 entries; a 512-byte sector holds four.
  ASSERT_EQ(dir.size(), 16u);  // four directory sectors, linked in output order
  for (size_t i = 0; i < entries.size(); ++i) {
    const CfbEntry& e = entries[i];
    // Entry 0 is the root, so the entries passed to the builder are found one place further on.
    EXPECT_EQ(dir[i + 1].Name(), Utf8ToUtf16(e.name));
    if (e.storage) {
      EXPECT_EQ(dir[i + 1].ObjType(), STGTY_STORAGE);
      continue;
    }
    // The target grows from 1500 to 12345 bytes and so leaves the mini stream for ordinary
    // sectors; its former neighbours there must remain readable.
    EXPECT_EQ(ReadStream(saved, e.name), i == 0 ? data : e.data) << e.name;
  }
  // The directory tree is copied unchanged.
  std::istringstream src_in(source);
  Ole2File src(src_in);
  const auto src_dir = src.DirectoryEntries();
  for (size_t i = 0; i < dir.size(); ++i) {
    // The links are entry numbers, so they stay valid only if the copy keeps each entry in its old
    // place.
    EXPECT_EQ(Ole2Directory::GetChildSid(dir[i].Data(), 0), Ole2Directory::GetChildSid(src_dir[i].Data(), 0));
    EXPECT_EQ(Ole2Directory::GetRightSid(dir[i].Data(), 0), Ole2Directory::GetRightSid(src_dir[i].Data(), 0));
  }
}

TEST(CompoundFileWriter, CompletesTheOutputWhenAnErrorUnwinds) {
  std::istringstream in(Skeleton());
  std::ostringstream out;
  try {
    // Declared inside the try block, so the exception destroys it before the handler runs and the
    // output is complete when it is inspected.
    Ole2File file(in);
    file.PrepareForWrite(out, "Workbook", {});
    file.WriteRaw("abc", 3);
    throw std::runtime_error("record writing failed");
  } catch (const std::runtime_error&) {
  }
  const std::string saved = out.str();
  // The same size as an untouched save: three bytes are padded to the 4096-byte minimum.
  EXPECT_EQ(saved.size(), 14336u);
  const auto wb = ReadStream(saved, "Workbook");
  EXPECT_EQ(ToString(std::vector<uint8_t>(wb.begin(), wb.begin() + 3)), "abc");
}

TEST(CompoundFileWriter, OperationsOutOfOrderFail) {
  const std::string invalid = "Invalid OLE Stream operation on stream: \"\"";
  // Runs an action that has to fail and compares the whole message. Only XlsError is caught, so
  // any other exception fails the test.
  auto expect_error = [](auto&& action, const std::string& message) {
    try {
      action();
      ADD_FAILURE() << "no error, expected " << message;
    } catch (const XlsError& e) {
      EXPECT_EQ(e.what(), message);
    }
  };
  std::istringstream in(TemplateBytes());
  Ole2File file(in);
  file.WriteRaw("x", 1);  // no stream selected: ignored
  file.SelectStream("Workbook");
  // A selected stream is open for reading only; writing requires PrepareForWrite first.
  expect_error([&] { file.WriteRaw("x", 1); }, invalid);
  std::ostringstream unknown_out;
  expect_error([&] { file.PrepareForWrite(unknown_out, "NoSuchStream", {}); }, invalid);

  // A second file, since the first never got past reading; from here on the object is in its
  // writing state.
  std::istringstream in2(TemplateBytes());
  Ole2File writer(in2);
  std::ostringstream out;
  // The lower-case name shows that the target is found with the same case-insensitive match as in
  // SelectStream.
  writer.PrepareForWrite(out, "workbook", {});
  uint8_t b[1];
  expect_error([&] { writer.ReadMem(b, 1); }, invalid);
  expect_error([&] { (void)writer.Eof(); }, invalid);
  expect_error([&] { (void)writer.NextEof(1); }, invalid);
  // Selecting is the one refusal here whose message carries a stream name.
  expect_error([&] { writer.SelectStream("Workbook"); }, "Invalid OLE Stream operation on stream: \"Workbook\"");
  std::ostringstream out2;
  expect_error([&] { writer.PrepareForWrite(out2, "Workbook", {}); }, invalid);
  // None of the refused calls may have changed the writer: the position counts just these 2 + 4
  // bytes.
  writer.Write16(0x0809);
  writer.Write32(0x12345678);
  EXPECT_EQ(writer.Position(), 6);
  writer.Close();
  // Close ends the writing state, and the size check below shows that the refused write added
  // nothing.
  expect_error([&] { writer.WriteRaw("x", 1); }, invalid);
  EXPECT_EQ(out.str().size(), 14336u);
  const auto wb = ReadStream(out.str(), "Workbook");
  EXPECT_EQ(wb[0], 0x09);
  // The 32-bit value occupies bytes 2-5 with the low byte first, so its top byte, 0x12, comes
  // last.
  EXPECT_EQ(wb[5], 0x12);
}

TEST(CompoundFileWriter, WritesAtTheOutputPosition) {
  std::istringstream in(TemplateBytes());
  std::stringstream out;
  // Leaves the output position at 6. The container must start there, with its sector offsets
  // counted from there, and must leave the text in front alone.
  out << "prefix";
  {
    Ole2File file(in);
    file.PrepareForWrite(out, "Workbook", {});
    file.WriteRaw("data", 4);
  }
  const std::string all = out.str();
  ASSERT_EQ(all.size(), 6u + 14336u);
  EXPECT_EQ(all.substr(0, 6), "prefix");
  std::istringstream back(all);
  // The reader has to start where the container does, because the prefix is no part of it.
  back.seekg(6);
  Ole2File file(back);
  file.SelectStream("Workbook");
  char d[4];
  file.ReadMem(d, 4);
  EXPECT_EQ(std::string(d, 4), "data");
}

}  // namespace
}  // namespace xls::ole2

namespace xls::ole2 {
namespace {

// The unknown name must be refused before any of the reader's state is replaced.
TEST(CompoundFileWriter, AFailedPrepareLeavesTheReaderIntact) {
  std::istringstream in(TemplateBytes());
  Ole2File file(in);
  std::ostringstream out;
  EXPECT_THROW(file.PrepareForWrite(out, "NoSuchStream", {}), XlsError);
  EXPECT_FALSE(file.PreparedForWrite());
  // Still the directory sector of the source; a prepared writer would have the output's value, 16
  // for this template.
  EXPECT_EQ(file.Header().sectDirStart(), 25u);
  // Reading still works, so the object can be used on after the failure.
  file.SelectStream("Workbook");
  uint8_t bof[2];
  file.ReadMem(bof, 2);
  EXPECT_EQ(bof[0], 0x09);
}

}  // namespace
}  // namespace xls::ole2

namespace xls::ole2 {
namespace {

// Version 4 files: 4096-byte sectors, the header alone in the first one.
TEST(CompoundFileWriter, ReadsAndCopiesFilesWith4096ByteSectors) {
  // The sizes cover both kinds of storage: 700 bytes lie below the cut-off and belong in the mini
  // stream, the other two in ordinary sectors.
  const std::vector<CfbEntry> entries = {
      {"Workbook", Bytes(9000, 1)}, {"Small", Bytes(700, 2)}, {"Big", Bytes(20000, 3)}};
  // The 12 is the sector shift: 2 to the power of 12 is 4096.
  const std::string source = ToString(BuildCfb(entries, 12));
  for (const auto& e : entries) EXPECT_EQ(ReadStream(source, e.name), e.data) << e.name;
  const std::vector<uint8_t> data = Bytes(5000, 9);
  const std::string saved = SaveWith(source, data);
  // The header takes a full sector here as well, so the whole file is a multiple of 4096 and not
  // just the part after the first 512 bytes.
  EXPECT_EQ(saved.size() % 4096, 0u);
  EXPECT_EQ(ReadStream(saved, "Workbook"), data);
  EXPECT_EQ(ReadStream(saved, "Small"), entries[1].data);
  EXPECT_EQ(ReadStream(saved, "Big"), entries[2].data);
  // The header proper ends at 512; the rest of its sector must be written as zeros.
  EXPECT_EQ(saved.substr(512, 4096 - 512), std::string(4096 - 512, '\0'));
}

}  // namespace
}  // namespace xls::ole2
