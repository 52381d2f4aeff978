/*
 * Exercises FileRemoval on real paths in a per-process temporary folder: what the path looks like
 * while the object lives, with and without helper threads, and what is left afterwards.
 */
#include "xls/common/file_removal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "xls/common/threading.h"

namespace xls {
namespace {

namespace fs = std::filesystem;

class FileRemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("file-removal-test-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The helper setting is not part of the fixture, and the loop below ends with it off, so it is
    // restored for later tests.
    SetHelperThreadsAllowed(true);
    fs::remove_all(folder_);
  }
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path folder_;
};

TEST_F(FileRemovalTest, AFileIsGoneAtOnceAndANewOneOfItsNameCanBeWrittenWhileItIsFreed) {
  for (const bool helpers : {true, false}) {
    SCOPED_TRACE(helpers ? "with a helper" : "without helpers");
    SetHelperThreadsAllowed(helpers);
    const fs::path path = Write("report.xls", std::string(1 << 20, 'x'));
    {
      const FileRemoval removal(path);
      EXPECT_FALSE(fs::exists(path));
      // Written while the removal still lives: its destructor must not take this new file, whose 3
      // bytes are counted after the scope.
      Write("report.xls", "new");
    }
    EXPECT_EQ(fs::file_size(path), 3u);
  }
}

TEST_F(FileRemovalTest, AFolderALinkAndAMissingNameAreHandledAsRemoveHandlesThem) {
  const fs::path folder = folder_ / "folder";
  fs::create_directories(folder / "inside");
  const fs::path target = Write("target", "kept");
  const fs::path link = folder_ / "link";
  fs::create_symlink(target, link);
  { const FileRemoval removal(folder); }
  { const FileRemoval removal(link); }
  { const FileRemoval removal(folder_ / "missing"); }
  // A folder with content stays, and a link goes without its target.
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_TRUE(fs::exists(target));
}

}  // namespace
}  // namespace xls
