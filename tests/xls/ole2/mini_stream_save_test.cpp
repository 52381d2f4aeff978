// A save keeps in the mini stream only the small streams that live on: the
// replaced stream's and deleted storages' mini sectors are freed in the
// MiniFAT and zeroed, and the mini stream ends with its last live sector.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/xls/ole2/cfb_builder.h"
#include "xls/common/little_endian.h"
#include "xls/ole2/compound_file.h"

namespace xls::ole2 {
namespace {

using testing::BuildCfb;
using testing::Bytes;
using testing::CfbEntry;
using testing::ToString;

// Bytes that no other content of these files holds.
std::vector<uint8_t> Marked(size_t size, const std::string& marker) {
  // The marker must not be empty, or the loop would never end for a size above zero.
  std::vector<uint8_t> out;
  while (out.size() < size) out.insert(out.end(), marker.begin(), marker.end());
  // Cuts the last copy short: 79 copies of a 19-byte marker make 1501 bytes, one too many for
  // 1500.
  out.resize(size);
  return out;
}

// Replaces Workbook with 5000 new bytes and returns the saved file. At 4096 bytes or more the new
// stream stays out of the mini stream, so the mini sectors counted by the tests belong to the
// other streams alone.
std::string Save(const std::string& source, const std::vector<std::string>& delete_storages) {
  std::istringstream in(source);
  std::ostringstream out;
  {
    Ole2File file(in);
    file.PrepareForWrite(out, "Workbook", delete_storages);
    const std::vector<uint8_t> fresh = Bytes(5000, 77);
    file.WriteRaw(fresh.data(), fresh.size());
    file.Close();
  }
  return out.str();
}

// Opens the saved bytes afresh, so the stream is found through the directory and allocation tables
// that the save wrote. An empty stream skips the read and gives an empty vector.
std::vector<uint8_t> ReadStream(const std::string& file_bytes, const std::string& name) {
  std::istringstream in(file_bytes);
  Ole2File file(in);
  file.SelectStream(name);
  std::vector<uint8_t> out(static_cast<size_t>(file.Length()));
  if (!out.empty()) file.ReadMem(out.data(), static_cast<int32_t>(out.size()));
  return out;
}

// The root entry's size and start describe the mini stream itself, while the two MiniFAT fields
// come from the file header.
struct MiniState {
  uint64_t root_size = 0;
  uint32_t root_start = 0;
  uint32_t mini_fat_start = 0;
  uint32_t mini_fat_sectors = 0;
  size_t used_entries = 0;  // MiniFAT entries that are not free
};

MiniState StateOf(const std::string& file_bytes) {
  std::istringstream in(file_bytes);
  Ole2File file(in);
  MiniState state;
  state.root_size = file.Root()->ulSize;
  state.root_start = file.Root()->SectStart();
  state.mini_fat_start = file.Header().sectMiniFatStart();
  state.mini_fat_sectors = file.Header().csectMiniFat();
  const auto& entries = file.MiniFAT().Entries();
  // End-of-chain marks count as used, so the result is one for each mini sector that a stream
  // occupies.
  state.used_entries = static_cast<size_t>(std::count_if(entries.begin(), entries.end(),
                                                         [](uint32_t e) { return e != kFreeSect; }));
  return state;
}

// A plain search over the whole file, free sectors included. Any 37 bytes in a row of a repeated
// 19-byte marker hold one full copy, so a leftover 64-byte mini sector full of it is found.
bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(MiniStreamSave, AReplacedSmallStreamLeavesNoTrace) {
  const std::vector<CfbEntry> entries = {
      {"Workbook", Marked(1500, "OLD-WORKBOOK-BYTES;")},  // mini sectors 0-23
      {"Keep", Bytes(300, 2)},                            // 24-28
      {"Small", Bytes(130, 3)},                           // 29-31
  };
  const std::string saved = Save(ToString(BuildCfb(entries)), {});
  EXPECT_FALSE(Contains(saved, "OLD-WORKBOOK-BYTES;"));
  EXPECT_EQ(ReadStream(saved, "Keep"), entries[1].data);
  EXPECT_EQ(ReadStream(saved, "Small"), entries[2].data);
  const MiniState state = StateOf(saved);
  EXPECT_EQ(state.used_entries, 8u);     // Keep's five and Small's three
  // Keep and Small are not moved down into the freed sectors 0-23. The last live sector is 31, so
  // the mini stream still spans 32 sectors, or 2048 bytes.
  EXPECT_EQ(state.root_size, 32u * 64);  // the live streams keep their places
}

TEST(MiniStreamSave, TheMiniStreamEndsWithItsLastLiveSector) {
  const std::vector<CfbEntry> entries = {
      {"Keep", Bytes(300, 2)},                            // mini sectors 0-4
      {"Workbook", Marked(1500, "OLD-WORKBOOK-BYTES;")},  // 5-28
  };
  const std::string saved = Save(ToString(BuildCfb(entries)), {});
  EXPECT_FALSE(Contains(saved, "OLD-WORKBOOK-BYTES;"));
  EXPECT_EQ(ReadStream(saved, "Keep"), entries[0].data);
  const MiniState state = StateOf(saved);
  EXPECT_EQ(state.used_entries, 5u);
  // Here the freed sectors lie behind Keep, so they are cut off: 300 bytes need five sectors of
  // 64, which makes 320.
  EXPECT_EQ(state.root_size, 5u * 64);
  EXPECT_EQ(state.mini_fat_sectors, 1u);
}

// Big and the new Workbook are both above the 4096-byte limit, so no stream is left that needs
// mini sectors, and the root entry and the header must both show an empty chain.
TEST(MiniStreamSave, NoLiveSmallStreamLeavesNoMiniStream) {
  const std::vector<CfbEntry> entries = {
      {"Workbook", Marked(1500, "OLD-WORKBOOK-BYTES;")},
      {"Big", Bytes(6000, 4)},
  };
  const std::string saved = Save(ToString(BuildCfb(entries)), {});
  EXPECT_FALSE(Contains(saved, "OLD-WORKBOOK-BYTES;"));
  EXPECT_EQ(ReadStream(saved, "Big"), entries[1].data);
  const MiniState state = StateOf(saved);
  EXPECT_EQ(state.root_size, 0u);
  EXPECT_EQ(state.root_start, kEndOfChain);
  EXPECT_EQ(state.mini_fat_start, kEndOfChain);
  EXPECT_EQ(state.mini_fat_sectors, 0u);
}

TEST(MiniStreamSave, SmallStreamsOfDeletedStoragesAreFreedAndZeroed) {
  // The last number of Inner is its parent, counted with the root as 0, so 2 is Storage. Inner's
  // 200 bytes take four mini sectors and Keep's 300 take five, and only Keep's may remain in use.
  const std::vector<CfbEntry> entries = {
      {"Workbook", Bytes(5000, 1)},
      {"Storage", {}, true},
      {"Inner", Marked(200, "DELETED-INNER-BYTES;"), false, 2},
      {"Keep", Bytes(300, 5)},
  };
  const std::string saved = Save(ToString(BuildCfb(entries)), {"Storage"});
  EXPECT_FALSE(Contains(saved, "DELETED-INNER-BYTES;"));
  EXPECT_EQ(ReadStream(saved, "Keep"), entries[3].data);
  EXPECT_EQ(StateOf(saved).used_entries, 5u);
}

TEST(MiniStreamSave, AFileWithoutLeftoversIsCopiedByteForByte) {
  const std::vector<CfbEntry> entries = {
      {"Workbook", Bytes(5000, 1)},
      {"Keep", Bytes(300, 2)},
      {"Small", Bytes(130, 3)},
  };
  // The first save lays the file out as this writer does; saving that again
  // with the same new stream changes nothing.
  const std::string once = Save(ToString(BuildCfb(entries)), {});
  EXPECT_EQ(Save(once, {}), once);
  // The comparison above would also hold if both saves had lost the small streams. Five sectors
  // for Keep and three for Small show that they are still there.
  EXPECT_EQ(StateOf(once).used_entries, 8u);
}

}  // namespace
}  // namespace xls::ole2
