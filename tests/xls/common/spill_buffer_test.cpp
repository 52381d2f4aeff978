/*
 * Drives SpillBuffer at its smallest memory bound and checks that bytes given to WriteRaw return
 * unchanged through ReadBack, whether or not they went through a file. The temporary folder is
 * emptied for each test and also shows whether a named file appears. Another test checks the error
 * raised when that folder does not exist.
 */
#include "xls/common/spill_buffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "xls/common/threading.h"
#include "xls/common/xls_error.h"

namespace xls {
namespace {

namespace fs = std::filesystem;

class SpillBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("spill-buffer-test-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

// Each case once with spills written on a helper thread, once in place.
template <typename Case, size_t N>
std::vector<std::pair<Case, bool>> CasesWithAndWithoutHelper(const Case (&cases)[N]) {
  std::vector<std::pair<Case, bool>> both;
  for (const Case& c : cases) {
    both.emplace_back(c, true);
    both.emplace_back(c, false);
  }
  return both;
}

// Bytes come back in order, whether they stayed in memory, went to the file
// or both, and whatever the sizes of the writes; the file has no name.
TEST_F(SpillBufferTest, GivesBackEveryByteInOrderInPiecesOfAtMostTheBound) {
  const struct {
    size_t total;
    size_t write_size;
    // True once the total passes the bound: 4096 bytes still fit, 4097 do not.
    bool spills;
  } cases[] = {{0, 1, false}, {4096, 7, false}, {4097, 7, true}, {100000, 13, true}, {100000, 9000, true}};
  for (const auto& [c, helper] : CasesWithAndWithoutHelper(cases)) {
    SCOPED_TRACE(testing::Message() << c.total << " bytes in writes of " << c.write_size
                                    << (helper ? ", spills written on a helper" : ", in place"));
    SetHelperThreadsAllowed(helper);
    SpillBuffer buffer(folder_, 1);  // the least bound: 4 KiB
    std::vector<uint8_t> written(c.total);
    // The i / 251 term keeps the pattern from repeating every 256 bytes, so swapped or repeated 4
    // KiB pieces are noticed.
    for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<uint8_t>(i * 31 + i / 251);
    for (size_t at = 0; at < written.size(); at += c.write_size) {
      // The last write is cut to what is left: 4096 bytes in sevens end with a write of one.
      buffer.WriteRaw(written.data() + at, std::min(c.write_size, written.size() - at));
    }
    EXPECT_EQ(buffer.Position(), static_cast<int64_t>(c.total));
    EXPECT_EQ(buffer.Spilled(), c.spills);
    // Checked while the buffer is still in use, so a spill file must have no entry here even then.
    EXPECT_TRUE(fs::is_empty(folder_));
    for (int pass = 0; pass < 2; ++pass) {  // read back twice: the save may run again
      std::vector<uint8_t> read;
      buffer.ReadBack([&](std::span<uint8_t> piece) {
        EXPECT_LE(piece.size(), 4096u);
        read.insert(read.end(), piece.begin(), piece.end());
      });
      EXPECT_TRUE(read == written);
    }
    // Releasing memory must not lose bytes, not even in the cases where nothing had spilled.
    buffer.ReleaseMemory();
    std::vector<uint8_t> after_release;
    buffer.ReadBack([&](std::span<uint8_t> piece) {
      after_release.insert(after_release.end(), piece.begin(), piece.end());
    });
    EXPECT_TRUE(after_release == written);
  }
  // The last case leaves helpers off.
  SetHelperThreadsAllowed(true);
}

TEST_F(SpillBufferTest, AFolderThatCannotTakeTheFileFailsTheWriteThatSpills) {
  SpillBuffer buffer(folder_ / "missing", 1);
  const std::vector<uint8_t> bytes(4096, 7);
  buffer.WriteRaw(bytes.data(), bytes.size());  // fits in memory
  try {
    // One byte past the 4096 held makes this the first write that needs the file.
    buffer.WriteRaw(bytes.data(), 1);
    ADD_FAILURE() << "no error";
  } catch (const XlsError& e) {
    EXPECT_EQ(std::string(e.what()), "Can't create file \"" + (folder_ / "missing").string() +
                                         "\": No such file or directory");
  }
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

}  // namespace
}  // namespace xls
