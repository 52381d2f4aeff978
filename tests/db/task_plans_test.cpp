// What the statements of a post, a completion, a refresh and a page view
// cost as the table grows: none of them reads the whole task table. SQLite:
// every statement they run is traced and its query plan must not scan
// zhoubao. MariaDB: the rows the server's handlers read for them stay a few
// while the table holds thousands.
#include <gtest/gtest.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/task_table.h"
#include "tests/db/backend_fixture.h"

namespace {

class TaskPlansTest : public wr_test::BackendTest {
 protected:
  static constexpr int kTasks = 3000;

  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // One connection, so that everything the table runs is seen on it.
    database_ = std::make_unique<db::Database>(Options(1));
    database_->RunInTransaction([](soci::session& sql) {
      std::string project;
      soci::statement insert =
          (sql.prepare << "INSERT INTO zhoubao (sdate, sfabr, xiangmmc) VALUES ('d', 'p', :x)", soci::use(project));
      for (int i = 0; i < kTasks; ++i) {
        project = "task " + std::to_string(i);
        insert.execute(true);
      }
    });
  }

  // A post, a completion, a refresh and page views as the report store runs
  // them: the extent after each write, the stamp before each page.
  void RunThePaths() {
    db::TaskTable table(database());
    const long long id = table.Insert("d", "p", "posted");
    const db::TaskTable::Extent extent = table.CurrentExtent();
    table.Complete(id - 10, db::TaskCompletion{"j", "c"});
    table.CurrentExtent();
    table.ChangeStamp();
    table.Page(extent.bound, 20, 0);
    table.Page(extent.bound - 20, 20, 0);
    table.CountUpTo(extent.bound - 5);
    // The last page, from the bottom.
    table.PageAbove(std::numeric_limits<long long>::min(), extent.bound, 20, 0);
  }

  static sqlite_api::sqlite3* Handle(soci::session& sql) {
    return static_cast<soci::sqlite3_session_backend*>(sql.get_backend())->conn_;
  }

  // The plan's lines of `statement`, its parameters left unbound.
  static std::vector<std::string> Plan(sqlite_api::sqlite3* handle, const std::string& statement) {
    std::vector<std::string> lines;
    sqlite_api::sqlite3_stmt* plan = nullptr;
    const std::string text = "EXPLAIN QUERY PLAN " + statement;
    EXPECT_EQ(sqlite_api::sqlite3_prepare_v2(handle, text.c_str(), -1, &plan, nullptr), SQLITE_OK) << text;
    while (plan && sqlite_api::sqlite3_step(plan) == SQLITE_ROW) {
      lines.emplace_back(reinterpret_cast<const char*>(sqlite_api::sqlite3_column_text(plan, 3)));
    }
    sqlite_api::sqlite3_finalize(plan);
    return lines;
  }

  static bool ScansTasks(const std::vector<std::string>& plan) {
    static const std::regex scan("^SCAN zhoubao( |$)");
    for (const std::string& line : plan) {
      if (std::regex_search(line, scan)) return true;
    }
    return false;
  }

  long long HandlerReads() {
    long long total = 0;
    database().Run([&](soci::session& sql) {
      sql << "SELECT SUM(VARIABLE_VALUE) FROM information_schema.SESSION_STATUS "
             "WHERE VARIABLE_NAME LIKE 'HANDLER_READ%'",
          soci::into(total);
    });
    return total;
  }
};

int CollectStatement(unsigned, void* context, void*, void* text) {
  const std::string statement = static_cast<const char*>(text);
  // A trigger's program is announced as a comment; its statements update
  // the counter by its key.
  if (statement.rfind("--", 0) != 0) static_cast<std::set<std::string>*>(context)->insert(statement);
  return 0;
}

TEST_P(TaskPlansTest, NoStatementOfThePostCompletionRefreshOrPageScansTheTable) {
  if (mysql()) {
    const long long baseline = HandlerReads();
    const long long overhead = HandlerReads() - baseline;
    const long long before = HandlerReads();
    RunThePaths();
    const long long read = HandlerReads() - before - overhead;
    // The pages' 40 rows, the counter's slots, a few index probes.
    EXPECT_LT(read, 400) << "rows read of " << kTasks;
    return;
  }
  std::set<std::string> statements;
  database().Run([&](soci::session& sql) {
    sqlite_api::sqlite3_trace_v2(Handle(sql), SQLITE_TRACE_STMT, CollectStatement, &statements);
  });
  RunThePaths();
  database().Run([&](soci::session& sql) {
    sqlite_api::sqlite3_trace_v2(Handle(sql), 0, nullptr, nullptr);
    // The check itself tells a scan when it sees one.
    ASSERT_TRUE(ScansTasks(Plan(Handle(sql), "SELECT COUNT(*) FROM zhoubao WHERE sfabr = 'p'")));
    EXPECT_GE(statements.size(), 6u);
    for (const std::string& statement : statements) {
      SCOPED_TRACE(statement);
      EXPECT_FALSE(ScansTasks(Plan(Handle(sql), statement)));
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Backends, TaskPlansTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
