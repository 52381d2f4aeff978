// The process's bound on exports and the folder they write in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "app/export_folder.h"
#include "app/export_limiter.h"

namespace app {
namespace {

using namespace std::chrono_literals;

TEST(ExportLimiterTest, TurnsPastTheRunningOnesWaitInTheQueueAndPastItAreRefusedAtOnce) {
  // Two exports may run, one more may wait, and a wait lasts at most five seconds. The pointer
  // from Enter() holds its place until it is reset.
  ExportLimiter limiter(2, 1, 5s);
  auto first = limiter.Enter();
  auto second = limiter.Enter();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(limiter.running(), 2u);
  // This call blocks until a place frees, so it needs its own thread. The loop below waits until
  // it is queued; otherwise the next Enter() here could take the queue place itself.
  auto waiting = std::async(std::launch::async, [&] { return limiter.Enter(); });
  while (limiter.waiting() == 0) std::this_thread::sleep_for(1ms);
  // The queue is full: refused without waiting.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(limiter.Enter(), nullptr);
  // A call that queued and timed out would also get nullptr. Only the time tells the two apart:
  // one second is well under the limiter's five.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  first.reset();
  auto third = waiting.get();
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(limiter.running(), 2u);
  EXPECT_EQ(limiter.waiting(), 0u);
}

TEST(ExportLimiterTest, AWaitThatRunsOutIsRefusedAndGivesItsPlaceBack) {
  ExportLimiter limiter(1, 1, 50ms);
  auto held = limiter.Enter();
  // The queue has room, so this call waits its 50 ms and then gives up, as the one running place
  // is still held.
  EXPECT_EQ(limiter.Enter(), nullptr);
  EXPECT_EQ(limiter.waiting(), 0u);
  held.reset();
  EXPECT_NE(limiter.Enter(), nullptr);
  EXPECT_GE(ExportLimiter::DefaultRunning(), 1u);
}

class ExportFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at once out of each other's folders.
    root_ = std::filesystem::temp_directory_path() / ("wr-export-folder-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
};

TEST_F(ExportFolderTest, AMissingFolderIsCreatedAndSessionFoldersAreMadeInIt) {
  ExportFolder folder(root_ / "nested" / "exports");
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "nested" / "exports"));
  EXPECT_TRUE(folder.Usable());
  std::filesystem::path one = folder.NewSessionFolder();
  std::filesystem::path two = folder.NewSessionFolder();
  EXPECT_NE(one, two);
  EXPECT_EQ(one.parent_path(), folder.root());
  // Only the owner may read, write or enter a session folder; group and others get no access.
  EXPECT_EQ(std::filesystem::status(one).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  // A later start keeps the folders of a process still running (this one).
  ExportFolder again(folder.root());
  EXPECT_TRUE(std::filesystem::exists(one));
}

TEST_F(ExportFolderTest, TheStartUpSweepRemovesLeftoversOfEndedProcessesOnly) {
  std::filesystem::create_directories(root_);
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {"p999999999-0123456789ab-ffff", true},                               // no such process
      {"p" + std::to_string(::getpid()) + "-000000000000-ffff", true},      // an earlier process with this id
      {"p1-0123456789ab-ffff", false},                                      // a process that runs
      {"keep-me", false},                                                   // not a session folder
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(root_ / c.name);
    // A file inside makes each folder non-empty, so the sweep has to remove contents too.
    std::ofstream(root_ / c.name / "11.xls") << "bytes";
  }
  // The constructor itself does the sweep; no other call is needed.
  ExportFolder folder(root_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::filesystem::exists(root_ / c.name), !c.removed);
  }
}

TEST_F(ExportFolderTest, AFolderThatCannotBeMadeIsNamedInTheError) {
  // A regular file at root_ makes it impossible to create a folder below it, so the constructor
  // must throw.
  std::ofstream(root_.string()) << "a file where the folder should be";
  const std::filesystem::path wanted = root_ / "exports";
  try {
    ExportFolder folder(wanted);
    FAIL() << "no error";
  } catch (const ExportFolderError& error) {
    EXPECT_NE(std::string(error.what()).find(wanted.string()), std::string::npos) << error.what();
  }
  std::filesystem::remove(root_);
}

}  // namespace
}  // namespace app
