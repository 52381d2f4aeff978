#include "db/schema.h"

#include <gtest/gtest.h>
#include <soci/soci.h>

#include <string>

#include "db/database.h"
#include "tests/db/backend_fixture.h"

namespace {

using wr_test::BackendTest;

class SchemaTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (!mysql()) GTEST_SKIP() << "an SQLite table always has its rowid";
  }

  long long PrimaryKeys(const std::string& table) {
    return Count(
        "SELECT COUNT(*) FROM information_schema.TABLE_CONSTRAINTS WHERE TABLE_SCHEMA = DATABASE() "
        "AND TABLE_NAME = '" + table + "' AND CONSTRAINT_TYPE = 'PRIMARY KEY'");
  }
};

// A cluster replicates rows by their primary key: every table has one.
TEST_P(SchemaTest, EveryTableHasAPrimaryKey) {
  for (const char* table : {"xs_user", "xs_loginlog", "zhoubao", "resume_token"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(PrimaryKeys(table), 1);
  }
}

// Tables made by an earlier version, with rows: each gets the key without
// losing a row; one with an `id` column of its own is left as it is.
TEST_P(SchemaTest, ATableWithoutAPrimaryKeyGetsOneAndKeepsItsRows) {
  struct Case {
    const char* table;
    const char* legacy;
    const char* rows;
    long long expect_keys;
  };
  const Case cases[] = {
      {"xs_loginlog", "CREATE TABLE xs_loginlog (uname VARCHAR(255), ip VARCHAR(64), ontime VARCHAR(32))",
       "INSERT INTO xs_loginlog VALUES ('a', '1.1.1.1', 't'), ('a', '1.1.1.1', 't'), ('b', NULL, NULL)", 1},
      {"xs_user",
       "CREATE TABLE xs_user (uname VARCHAR(255) NOT NULL, upass VARCHAR(255) NOT NULL, ulevel VARCHAR(32), "
       "udate VARCHAR(32), UNIQUE KEY xs_user_uname (uname))",
       "INSERT INTO xs_user VALUES ('a', 'x', '2', NULL), ('b', 'y', '1', NULL), ('c', 'z', NULL, NULL)", 1},
      {"zhoubao", "CREATE TABLE zhoubao (id INT NOT NULL, sdate VARCHAR(32), sfabr VARCHAR(255))",
       "INSERT INTO zhoubao (id, sdate, sfabr) VALUES (1, 'd', 'p'), (1, 'd', 'p'), (2, 'e', 'q')", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    database_.reset();
    lock_->Run([&](soci::session& sql) {
      sql << std::string("DROP TABLE ") + c.table;
      sql << c.legacy;
      sql << c.rows;
    });
    db::Database reopened(Options(1));
    EXPECT_EQ(PrimaryKeys(c.table), c.expect_keys);
    EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + c.table), 3);
    if (c.expect_keys == 1) {
      EXPECT_EQ(Count(std::string("SELECT COUNT(DISTINCT id) FROM ") + c.table), 3);
    }
    // The application's own statements work on the table as it is now.
    lock_->Run([&](soci::session& sql) {
      sql << "INSERT INTO xs_loginlog (uname, ip, ontime) VALUES ('n', 'i', 't')";
      sql << "INSERT INTO xs_user (uname, upass, ulevel, udate) VALUES ('new', 'p', '2', 'd')";
    });
    // Back to the current shape for the next case and test.
    database_.reset();
    lock_->Run([&](soci::session& sql) { sql << std::string("DROP TABLE ") + c.table; });
    db::Database restored(Options(1));
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
