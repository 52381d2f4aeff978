// Damaged and hostile compound files: each gives a clear error, never a
// hang, a crash or a read outside the file (this test also runs under the
// address and undefined-behaviour sanitizers).

#include <gtest/gtest.h>

#include <functional>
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
using testing::FatEntryOffset;
using testing::ToString;

using FileBytes = std::vector<uint8_t>;

// Copies the built-in empty workbook into a vector of its own, so that each case can damage or cut
// its bytes without touching the source.
FileBytes Template() {
  const auto t = EmptyWorkbookBytes();
  return {t.begin(), t.end()};
}

// Places in the template.
constexpr size_t kFat = 512 + 24 * 512;
// Entry 1 of the directory in sector 25: 512 + 12800 + 128 = 13440. The cases add 116 to reach its
// start sector, 120 to reach its size, and another 128 to reach the entry after it.
constexpr size_t kWorkbookEntry = 512 + 25 * 512 + 128;
// Sector 0 begins right behind the 512-byte header, so Sector(2) is 1536. This holds only for
// files with 512-byte sectors.
size_t Sector(size_t n) { return 512 + n * 512; }

// Takes the bytes by value, so one template serves many cases. Indexing is unchecked: each offset
// needs four bytes left in the file.
FileBytes Patched(FileBytes bytes, std::initializer_list<std::pair<size_t, uint32_t>> u32s) {
  for (const auto& [offset, value] : u32s) PutU32(&bytes[offset], value);
  return bytes;
}

// For the header's two shift fields at 30 and 32, which are neighbours: a 32-bit write at 30 would
// overwrite the one at 32 as well.
FileBytes WithU16(FileBytes bytes, size_t offset, uint16_t value) {
  PutU16(&bytes[offset], value);
  return bytes;
}

// A file whose 1000-byte "Workbook" lives in the mini stream: mini stream in
// sectors 0-1, MiniFAT in sector 2, directory 3, FAT 4.
FileBytes MiniFile() { return BuildCfb({{"Workbook", Bytes(1000, 1)}}); }

// How far a run goes before it stops. The damage has to lie on the path of the chosen action, or
// no error comes up.
enum class Action { kOpen, kSelect, kSelectMissing, kReadAll, kCopy };

void RunAction(const FileBytes& bytes, Action action) {
  std::istringstream in(ToString(bytes));
  Ole2File file(in);
  if (action == Action::kOpen) return;
  // A name that no entry has makes the search follow the directory chain to its end, where the
  // patched link sits; a name that is found could stop the search earlier.
  if (action == Action::kSelectMissing) {
    file.SelectStream("Missing");
    return;
  }
  // Copying reads the streams other than "Workbook", so it also meets damage that selecting
  // "Workbook" passes by. Close is called here because `out` is declared after `file` and is
  // destroyed first: the copy must be finished while `out` still exists.
  if (action == Action::kCopy) {
    std::ostringstream out;
    file.PrepareForWrite(out, "Workbook", {});
    file.Close();
    return;
  }
  file.SelectStream("Workbook");
  if (action == Action::kSelect) return;
  // Reading in pieces of at most 1 MiB keeps a stream that claims 4 GB from needing a buffer of
  // that size, and keeps the cast of n to int32_t in range.
  std::vector<uint8_t> buf(1 << 20);
  while (!file.Eof()) {
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(buf.size()), file.Length() - file.Position());
    file.ReadMem(buf.data(), static_cast<int32_t>(n));
  }
}

TEST(CompoundFileBadInput, EveryCaseGivesItsError) {
  // The quotes are empty because the file is opened from a stream, with no file name to report.
  const std::string not_compound = "The file \"\" is invalid: it is not a compound file";
  const std::string invalid = "Error reading Excel records. File invalid";
  const FileBytes t = Template();
  const FileBytes mini = MiniFile();
  // `what` labels a failure; `message` is compared in full, not as a part of the text.
  struct Case {
    const char* what;
    FileBytes bytes;
    Action action;
    std::string message;
  };
  // The loops are made by pointing a link backwards. FAT entry 25 set to 25 makes the directory
  // sector its own successor; MiniFAT entry 5 set to 2 gives 2, 3, 4, 5, 2. Where a stream chain
  // loops in the FAT, the size is raised to 100000000 too, so that the walk does not end before it
  // comes round. The mini stream size of 4000 stays under the usual 4096 cut-off, yet 1000 bytes
  // fill only 16 mini sectors of 64, or 1024 bytes.
  const std::vector<Case> cases = {
      {"empty file", {}, Action::kOpen, not_compound},
      {"75 bytes", FileBytes(t.begin(), t.begin() + 75), Action::kOpen, not_compound},
      {"wrong signature", Patched(t, {{0, 0x11E0CFD1}}), Action::kOpen, not_compound},
      {"sector shift 0", WithU16(t, 30, 0), Action::kOpen, invalid},
      {"sector shift 30", WithU16(t, 30, 30), Action::kOpen, invalid},
      {"sector shift 65535", WithU16(t, 30, 0xFFFF), Action::kOpen, invalid},
      {"mini sector shift 0", WithU16(t, 32, 0), Action::kOpen, invalid},
      {"mini sector shift above the sector shift", WithU16(t, 32, 10), Action::kOpen, invalid},
      {"only the header", FileBytes(t.begin(), t.begin() + 512), Action::kSelect, invalid},
      {"cut inside the data", FileBytes(t.begin(), t.begin() + 3000), Action::kSelect, invalid},
      {"directory start outside the FAT", Patched(t, {{48, 60000}}), Action::kOpen, invalid},
      {"directory start is FREESECT", Patched(t, {{48, kFreeSect}}), Action::kOpen, invalid},
      {"directory chain loops", Patched(t, {{kFat + 4 * 25, 25}}), Action::kSelectMissing, invalid},
      {"directory chain leaves the FAT", Patched(t, {{kFat + 4 * 25, 70000}}), Action::kSelectMissing, invalid},
      {"directory chain loops, copying", Patched(t, {{kFat + 4 * 25, 25}}), Action::kCopy, invalid},
      {"stream chain loops", Patched(t, {{kFat + 4 * 7, 0}, {kWorkbookEntry + 120, 100000000}}), Action::kSelect,
       invalid},
      {"stream chain loops, copying", Patched(t, {{kFat + 4 * 15, 8}, {kWorkbookEntry + 128 + 120, 100000000}}),
       Action::kCopy, invalid},
      {"stream chain leaves the FAT", Patched(t, {{kFat + 4 * 3, 70000}}), Action::kReadAll, invalid},
      {"stream chain runs into FREESECT", Patched(t, {{kFat + 4 * 3, kFreeSect}}), Action::kReadAll, invalid},
      {"stream starts at a marker", Patched(t, {{kWorkbookEntry + 116, kFatSect}}), Action::kReadAll, invalid},
      {"stream size past the end of the file", Patched(t, {{kWorkbookEntry + 120, 100000}}), Action::kReadAll,
       invalid},
      {"stream size of 4 GB", Patched(t, {{kWorkbookEntry + 120, 0xFFFFFFFF}}), Action::kReadAll, invalid},
      {"DIFAT chain ends before its count", Patched(t, {{72, 1}, {68, kEndOfChain}}), Action::kOpen, invalid},
      {"DIFAT chain loops", Patched(t, {{72, 2}, {68, 21}, {Sector(21) + 508, 21}}), Action::kOpen, invalid},
      {"DIFAT count beyond the file", Patched(t, {{72, 0xFFFFFFFF}, {68, 20}}), Action::kOpen, invalid},
      {"DIFAT sector number is a marker", Patched(t, {{72, 1}, {68, kFatSect}}), Action::kOpen, invalid},
      {"FAT sector number is a marker", Patched(t, {{76, kDifSect}}), Action::kOpen, invalid},
      // A MiniFAT that a small stream needs; one that none uses is taken as empty (below).
      {"MiniFAT chain ends before its count", Patched(mini, {{64, 2}}), Action::kOpen, invalid},
      {"MiniFAT count beyond the file", Patched(mini, {{64, 0xFFFFFFFF}}), Action::kOpen, invalid},
      {"MiniFAT chain loops", Patched(mini, {{64, 3}, {FatEntryOffset(mini, 2), 2}}), Action::kOpen, invalid},
      {"MiniFAT starts at ENDOFCHAIN under a small stream", Patched(mini, {{60, kEndOfChain}}), Action::kReadAll,
       invalid},
      {"mini stream chain loops", Patched(mini, {{Sector(2) + 4 * 5, 2}}), Action::kSelect, invalid},
      {"mini stream chain leaves the MiniFAT", Patched(mini, {{Sector(2) + 4 * 5, 5000}}), Action::kReadAll,
       invalid},
      {"mini stream's sector chain loops", Patched(mini, {{FatEntryOffset(mini, 1), 0}}), Action::kSelect, invalid},
      {"mini stream size past its chain", Patched(mini, {{512 + 3 * 512 + 128 + 120, 4000}}), Action::kReadAll,
       invalid},
      {"mini stream cut-off of 4 GB, copying", Patched(t, {{56, 0xFFFFFFFF}}), Action::kCopy, invalid},
  };
  for (const Case& c : cases) {
    // The whole run is inside the try, so an error raised before the named action, for instance on
    // opening, counts as well. An exception of another type is not caught and ends the test with
    // the remaining cases unrun.
    try {
      RunAction(c.bytes, c.action);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const XlsError& e) {
      EXPECT_EQ(e.what(), c.message) << c.what;
    }
  }
}

// The counterpart of the test above: these fields are wrong, but no stream depends on them, so
// both reading and copying must succeed.
TEST(CompoundFileBadInput, WhatLosesNothingOpens) {
  const FileBytes t = Template();
  struct Case {
    const char* what;
    FileBytes bytes;
  };
  const Case cases[] = {
      {"MiniFAT counted but starting at ENDOFCHAIN", Patched(t, {{64, 1}, {60, kEndOfChain}})},
      {"MiniFAT that no stream uses, counted beyond the file", Patched(t, {{64, 0xFFFFFFFF}, {60, 0}})},
      {"garbage in a DIFAT slot past the FAT sectors counted", Patched(t, {{76 + 4 * 5, 12345}})},
      {"garbage in every unused DIFAT slot", [&] {
         FileBytes bytes = t;
         // Slot 0 keeps the real FAT sector. Slots 1 to 108 get distinct values from 0x01000001 to
         // 0x0100006C; the last write covers bytes 508 to 511, the end of the header.
         for (size_t slot = 1; slot < 109; ++slot) PutU32(&bytes[76 + 4 * slot], 0x01000000 + slot);
         return bytes;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NO_THROW(RunAction(c.bytes, Action::kReadAll));
    EXPECT_NO_THROW(RunAction(c.bytes, Action::kCopy));
  }
}

// Shows that the errors of the mini stream cases come from their patches and not from the
// builder's output.
TEST(CompoundFileBadInput, TheMiniFileItselfIsSound) {
  // The damaged variants above differ from this file only in the patched bytes.
  std::istringstream in(ToString(MiniFile()));
  Ole2File file(in);
  file.SelectStream("Workbook");
  std::vector<uint8_t> data(1000);
  file.ReadMem(data.data(), 1000);
  EXPECT_EQ(data, Bytes(1000, 1));
  // The cases above write these positions out as 512 + 3 * 512 and Sector(2). If the builder laid
  // the file out differently, their patches would hit other data.
  EXPECT_EQ(GetU32(MiniFile().data() + 48), 3u);  // directory in sector 3
  EXPECT_EQ(GetU32(MiniFile().data() + 60), 2u);  // MiniFAT in sector 2
  // The same check for the template. No assertion is needed, since an exception from either run
  // fails the test.
  RunAction(Template(), Action::kReadAll);
  RunAction(Template(), Action::kCopy);
}

}  // namespace
}  // namespace xls::ole2
