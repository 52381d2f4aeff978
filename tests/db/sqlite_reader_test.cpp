// SQLite's own read-only readers beside the pooled connections: one per
// pooled connection, closed with the pool; their failures come out as the
// pool's own DatabaseError messages.
#include "db/sqlite_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "db/database.h"
#include "db/task_table.h"
#include "tests/db/backend_fixture.h"  // SQLite's result codes too (through the driver's header)

namespace {

class SqliteReaderTest : public wr_test::BackendTest {
 protected:
  // Descriptors of this process open on the database file itself.
  int OpenOnTheFile() const {
    const std::filesystem::path file = std::filesystem::canonical(dir_ / "test.sqlite");
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (std::filesystem::read_symlink(entry.path(), error) == file) ++count;
    }
    return count;
  }

  // The message of the DatabaseError that `work` on a reader ends with.
  std::string ReaderFailure(const std::function<void(db::SqliteReader&)>& work) {
    try {
      EXPECT_TRUE(database().RunOnSqliteReader(work));
    } catch (const db::DatabaseError& error) {
      return error.what();
    }
    return "";
  }
};

TEST_P(SqliteReaderTest, EachPooledConnectionHasOneReaderClosedWithThePool) {
  database_ = std::make_unique<db::Database>(Options(3));
  EXPECT_EQ(OpenOnTheFile(), 6) << "three pooled connections and their three readers";
  database_.reset();
  EXPECT_EQ(OpenOnTheFile(), 0);
}

TEST_P(SqliteReaderTest, AnInMemoryDatabaseHasNoReader) {
  db::DatabaseOptions options = Options(1);
  options.url = "sqlite::memory:";
  db::Database memory(options);
  EXPECT_FALSE(memory.RunOnSqliteReader([](db::SqliteReader&) { ADD_FAILURE() << "ran without a reader"; }));
  // The pool's own road serves the page view there.
  db::TaskTable table(memory);
  EXPECT_TRUE(table.StampedPage(std::nullopt, {0, 3}, 100, 20, 0).page);
}

TEST_P(SqliteReaderTest, FailuresComeOutAsThePoolsMessages) {
  database_ = std::make_unique<db::Database>(Options(1));
  const std::string locked = "Database error: the database stayed locked by another connection for more than " +
                             std::to_string(Options().sqlite_busy_timeout.count()) + " s";
  struct Case {
    const char* what;
    std::function<void(db::SqliteReader&)> work;
    std::string message;
  };
  const Case cases[] = {
      {"a statement that cannot be prepared", [](db::SqliteReader& reader) { reader.Statement("SELECT * FROM no_table"); },
       "Database error: no such table: no_table"},
      {"a write on the read-only reader",
       [](db::SqliteReader& reader) { reader.Step(reader.Statement("DELETE FROM zhoubao")); },
       "Database error: attempt to write a readonly database"},
      {"a lock held past the busy timeout",
       [](db::SqliteReader&) { throw db::SqliteReadError(SQLITE_BUSY, "database is locked"); }, locked},
      {"a table locked within the process",
       [](db::SqliteReader&) { throw db::SqliteReadError(SQLITE_LOCKED_SHAREDCACHE, "database table is locked"); },
       locked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReaderFailure(c.work), c.message);
    // The connection and its reader serve again.
    EXPECT_EQ(db::TaskTable(database()).ChangeStamp(), db::TaskTable(database()).CurrentExtent().stamp);
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteReaderTest, testing::Values(db::Backend::kSqlite), wr_test::BackendName);

}  // namespace
