// A server's SQLite database is checkpointed on the pool's own thread: the
// pooled connections never checkpoint as they commit, the WAL stays bounded
// under a stream of posts, nothing written is lost on closing, and neither
// closing mid-checkpoint nor a reader in the way fails anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "db/task_table.h"
#include "tests/db/backend_fixture.h"

namespace {

class SqliteCheckpointTest : public wr_test::BackendTest {
 protected:
  std::filesystem::path File() const { return dir_ / "test.sqlite"; }

  std::uintmax_t WalSize() const {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(dir_ / "test.sqlite-wal", error);
    return error ? 0 : size;
  }

  // Checkpoints after a few dozen pages, and truncation past 1 MB.
  db::DatabaseOptions SmallBounds(std::size_t pool_size = 4) const {
    db::DatabaseOptions options = Options(pool_size);
    options.sqlite_checkpoints.passive_pages = 50;
    options.sqlite_checkpoints.after_writes = std::chrono::milliseconds(20);
    options.sqlite_checkpoints.truncate_bytes = std::uintmax_t{1} << 20;
    return options;
  }

  // A connection outside the pool.
  std::unique_ptr<soci::session> Outside() const {
    return std::make_unique<soci::session>(*soci::factory_sqlite3(), "db=\"" + File().string() + "\"");
  }

  static long long Tasks(soci::session& sql) {
    long long n = -1;
    sql << "SELECT COUNT(*) FROM zhoubao", soci::into(n);
    return n;
  }

  static void Post(db::Database& database, int count) {
    db::TaskTable table(database);
    for (int i = 0; i < count; ++i) table.Insert("2027-01-02", "张三", "项目 " + std::to_string(i));
  }

  // Waits (at most 20 s) until `done` holds.
  template <typename Done>
  static bool Eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

TEST_P(SqliteCheckpointTest, OnlyAServersPooledConnectionsLeaveCheckpointsToTheThread) {
  struct Case {
    const char* what;
    bool server_set_up;
    long long autocheckpoint;
  };
  const Case cases[] = {
      {"a server's pool", true, 0},
      {"a one-shot command keeps SQLite's own", false, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db::DatabaseOptions options = Options(3);
    options.server_set_up = c.server_set_up;
    db::Database database(options);
    // Every lease at once, so that each pooled connection answers.
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
      threads.emplace_back([&] {
        database.Run([&](soci::session& sql) {
          long long pages = -1;
          sql << "PRAGMA wal_autocheckpoint", soci::into(pages);
          EXPECT_EQ(pages, c.autocheckpoint);
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
}

TEST_P(SqliteCheckpointTest, TheWalStaysBoundedUnderAStreamOfPosts) {
  struct Case {
    const char* what;
    int rounds;
    int posts;
    std::chrono::milliseconds pause;
    bool commits_may_checkpoint;
    std::uintmax_t bound;
  };
  // Some ten pages a post: 3,000 posts make a WAL of some 120 MB without
  // checkpoints. Without pauses, a commit that finds the thread's
  // checkpoint under way leaves the copy to a later one, so the bound there
  // is looser.
  const Case cases[] = {
      {"posts with pauses between", 100, 10, std::chrono::milliseconds(30), false, std::uintmax_t{4} << 20},
      {"posts without a pause: commits copy the WAL past twice the bound", 60, 50, std::chrono::milliseconds(0),
       true, std::uintmax_t{48} << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    database_ = std::make_unique<db::Database>(SmallBounds());
    std::uintmax_t largest = 0;
    for (int round = 0; round < c.rounds; ++round) {
      Post(database(), c.posts);
      const std::uintmax_t size = WalSize();
      largest = std::max(largest, size);
      std::this_thread::sleep_for(c.pause);
    }
    // A WAL copied whole starts afresh from its beginning, so its file
    // grows no further; one past the bound is truncated.
    EXPECT_LT(largest, c.bound);
    const db::DatabaseStatistics& statistics = database().statistics();
    EXPECT_GT(statistics.checkpoints.load(), 0u);
    if (!c.commits_may_checkpoint) EXPECT_EQ(statistics.commit_checkpoints.load(), 0u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao"), c.rounds * c.posts);
    database_.reset();
    std::filesystem::remove(File());
  }
}

TEST_P(SqliteCheckpointTest, EveryPostIsThereForOthersAndAfterReopening) {
  database_ = std::make_unique<db::Database>(SmallBounds());
  std::unique_ptr<soci::session> other = Outside();
  for (int round = 1; round <= 4; ++round) {
    Post(database(), 500);
    EXPECT_EQ(Tasks(*other), round * 500LL);
  }
  other.reset();
  database_.reset();
  EXPECT_EQ(WalSize(), 0u) << "the last close copies the WAL in and removes it";
  EXPECT_EQ(Tasks(*Outside()), 2000);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao"), 2000);
}

TEST_P(SqliteCheckpointTest, ClosingWhileCheckpointsRunJoinsAndKeepsEveryPost) {
  db::DatabaseOptions options = SmallBounds(2);
  // A checkpoint after every commit, so that one is under way at the close.
  options.sqlite_checkpoints.passive_pages = 1;
  options.sqlite_checkpoints.after_writes = std::chrono::milliseconds(0);
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE(round);
    db::Database database(options);
    Post(database, 20);
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao"), 400);
}

TEST_P(SqliteCheckpointTest, AReaderInTheWayOnlyPutsTheTruncationOff) {
  db::DatabaseOptions options = SmallBounds();
  options.sqlite_checkpoints.truncate_bytes = std::uintmax_t{64} << 10;
  database_ = std::make_unique<db::Database>(options);
  Post(database(), 10);
  // A read left open keeps its state of the WAL: nothing past it can be
  // copied, so the WAL cannot start afresh.
  std::unique_ptr<soci::session> reader = Outside();
  *reader << "BEGIN";
  EXPECT_EQ(Tasks(*reader), 10);
  Post(database(), 500);
  EXPECT_TRUE(Eventually([&] { return database().statistics().busy_checkpoints.load() > 0; }));
  EXPECT_GT(WalSize(), options.sqlite_checkpoints.truncate_bytes);
  EXPECT_EQ(Tasks(*reader), 10);
  *reader << "COMMIT";
  // Tried again later, now with nothing in the way.
  Post(database(), 1);
  EXPECT_TRUE(Eventually([&] { return WalSize() <= options.sqlite_checkpoints.truncate_bytes; }));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao"), 511);
}

TEST_P(SqliteCheckpointTest, AWalLeftLongIsTruncatedBeforeTheFirstRequest) {
  database_ = std::make_unique<db::Database>(Options(1));
  database_.reset();
  // Another connection, kept open so that its close copies nothing, leaves
  // a WAL past the bound.
  std::unique_ptr<soci::session> writer = Outside();
  *writer << "PRAGMA wal_autocheckpoint=0";
  *writer << "CREATE TABLE filler (x BLOB)";
  for (int i = 0; i < 64; ++i) *writer << "INSERT INTO filler VALUES (zeroblob(32768))";
  ASSERT_GT(WalSize(), std::uintmax_t{1} << 20);
  database_ = std::make_unique<db::Database>(SmallBounds());
  // Truncated, and started afresh with a page of the thread's own.
  EXPECT_LT(WalSize(), std::uintmax_t{64} << 10);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM filler"), 64);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteCheckpointTest, testing::Values(db::Backend::kSqlite), wr_test::BackendName);

}  // namespace
