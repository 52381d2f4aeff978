// SQLite's find index: kept in step by the database, and built at the start
// for a table that has none or one out of step.
#include <gtest/gtest.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <string>
#include <vector>

#include "db/database.h"
#include "db/task_find_index.h"
#include "db/task_table.h"
#include "tests/db/backend_fixture.h"

namespace {

class TaskFindIndexTest : public wr_test::BackendTest {
 protected:
  // Tasks whose fields the index finds `text` in.
  long long Indexed(const std::string& text) {
    return Count("SELECT COUNT(*) FROM zhoubao_find WHERE zhoubao_find MATCH '" +
                 db::TaskFindIndexQuery(db::TaskFindIndexColumns(), text) + "'");
  }

  // The index's segments, from its structure record: a 4-byte cookie, then
  // varints, the levels and the segments.
  long long IndexSegments() {
    std::string hex;
    database().Run([&](soci::session& sql) {
      sql << "SELECT hex(block) FROM zhoubao_find_data WHERE id = 10", soci::into(hex);
    });
    std::size_t at = 8;
    const auto varint = [&] {
      long long value = 0;
      for (int byte = 0x80; (byte & 0x80) != 0 && at + 2 <= hex.size(); at += 2) {
        byte = std::stoi(hex.substr(at, 2), nullptr, 16);
        value = (value << 7) | (byte & 0x7f);
      }
      return value;
    };
    varint();  // the levels
    return varint();
  }

  // Statements run on the file outside the application.
  void Outside(const std::vector<std::string>& statements) {
    soci::session sql(*soci::factory_sqlite3(), "db=\"" + url_.substr(std::string("sqlite:").size()) + "\"");
    for (const std::string& statement : statements) sql << statement;
  }
};

TEST_P(TaskFindIndexTest, PostsCompletionsAndDeletionsKeepTheIndexInStep) {
  db::TaskTable table(database());
  const long long id = table.Insert("2024-01-05 10:30:00", "p", "打印机 Fleet");
  EXPECT_EQ(Indexed("打印机"), 1);
  EXPECT_EQ(Indexed("fleet"), 1);
  db::TaskCompletion done;
  done.chulfs = "更换硒鼓";
  table.Complete(id, done);
  EXPECT_EQ(Indexed("更换硒鼓"), 1);
  done.chulfs = "另行处理";
  table.Complete(id, done);
  EXPECT_EQ(Indexed("更换硒鼓"), 0);
  Exec("DELETE FROM zhoubao");
  EXPECT_EQ(Indexed("打印机"), 0);
}

TEST_P(TaskFindIndexTest, ATableWithoutTheIndexOrOutOfStepGetsItBuiltAtTheStart) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // run with the database closed
  } cases[] = {
      {"no index", {"DROP TRIGGER zhoubao_find_insert", "DROP TRIGGER zhoubao_find_delete",
                    "DROP TRIGGER zhoubao_find_update", "DROP TABLE zhoubao_find"}},
      {"no triggers", {"DROP TRIGGER zhoubao_find_insert", "DROP TRIGGER zhoubao_find_delete",
                       "DROP TRIGGER zhoubao_find_update"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exec("DELETE FROM zhoubao");
    database_.reset();
    Outside(c.before);
    Outside({"INSERT INTO zhoubao (sdate, sfabr, xiangmmc) VALUES ('2024-01-05 10:30:00', 'p', '早先的任务')"});
    EXPECT_EQ(Indexed("早先的"), 1);
    db::TaskTable(database()).Insert("d", "p", "later one");
    EXPECT_EQ(Indexed("later"), 1);
  }
}

TEST_P(TaskFindIndexTest, AnIndexBuiltAtTheStartIsMergedIntoOneSegment) {
  // Many segments are what the writes after a build would merge, a piece
  // at a time and at a cost to each: tens of thousands of tasks give a
  // rebuild several.
  Exec("DELETE FROM zhoubao");
  database_.reset();
  Outside({"DROP TRIGGER zhoubao_find_insert", "DROP TRIGGER zhoubao_find_delete", "DROP TRIGGER zhoubao_find_update",
           "DROP TABLE zhoubao_find",
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
           "INSERT INTO zhoubao (sdate, sfabr, xiangmmc, chulfs) SELECT '2024-01-05 10:30:00', 'p', "
           "'项目 ' || i || ' printer', 'handled ' || (i * 7919 % 100003) || ' 处理 ' || (i * 104729 % 99991) FROM n"});
  EXPECT_EQ(Indexed("printer"), 40000);
  EXPECT_EQ(IndexSegments(), 1);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, TaskFindIndexTest, testing::Values(db::Backend::kSqlite), wr_test::BackendName);

}  // namespace
