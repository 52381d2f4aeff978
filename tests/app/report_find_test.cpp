// The grid's find, run by the database, on each backend.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/report_store.h"
#include "db/task_search.h"
#include "tests/db/backend_fixture.h"

namespace {

class ReportFindTest : public wr_test::BackendTest {
 protected:
  // The fields the report grid searches: its visible task columns.
  static std::vector<std::size_t> Searched() {
    std::vector<std::size_t> columns;
    for (const char* name : {"id", "sdate", "jiesr", "xiangmmc", "chulfs"}) columns.push_back(db::TaskColumnIndex(name));
    return columns;
  }

  std::unique_ptr<app::ReportStore> Seeded() {
    auto store = std::make_unique<app::ReportStore>(database(), [] {
      return std::chrono::system_clock::from_time_t(1700000000);
    });
    // Newest first the grid shows: "a", "printer again", "x", "Printer Fleet audit", "ERP 系统升级".
    for (const char* project : {"ERP 系统升级", "Printer Fleet audit", "x", "printer again", "a"}) store->Post("p", project);
    app::TaskCompletion done;
    done.chulfs = "重启服务";
    store->Complete("2", done);
    return store;
  }
};

TEST_P(ReportFindTest, TheNextTaskHoldingTheTextFromTheGivenRow) {
  auto store = Seeded();
  struct Case {
    const char* text;
    std::size_t from;
    std::optional<std::size_t> expected;
  } cases[] = {
      {"系统", 0, 4},               // Chinese, on the last row
      {"系统升级", 0, 4},           // Chinese, long enough for the find index
      {"PRINTER", 0, 1},            // ASCII in another case
      {"pRiNtEr FLEET", 0, 3},      // mixed case, spaces within
      {"PRINTER", 2, 3},            // the next match after the current row
      {"x", 0, 2},                  // one character
      {"重启", 0, 3},               // two characters, in another field
      {"重启服务", 1, 3},           // the same by the index
      {"2023-11", 0, 0},            // the posting time, in any time zone
      {"nowhere at all", 0, std::nullopt},
      {"zq", 0, std::nullopt},
      {"printer", 4, std::nullopt},  // none at or after the row
      {"a", 9, std::nullopt},        // past the last row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from));
    EXPECT_EQ(store->Find(Searched(), c.text, c.from), c.expected);
  }
}

TEST_P(ReportFindTest, ATaskPostedOrCompletedJustBeforeIsFound) {
  auto store = Seeded();
  // MySQL answers from the find texts that the database keeps beside the tasks.
  if (mysql()) ASSERT_TRUE(database().has_find_text());
  store->Post("p", "newest 项目");
  EXPECT_EQ(store->Find(Searched(), "NEWEST", 0), 0u);
  EXPECT_EQ(store->Find(Searched(), "项目", 0), 0u);
  app::TaskCompletion done;
  done.chulfs = "已完成处理";
  store->Complete("1", done);
  EXPECT_EQ(store->Find(Searched(), "完成处理", 0), 5u);
  EXPECT_EQ(store->Find(Searched(), "完成", 0), 5u);
  // Completed again: the old text is gone, the new one found.
  done.chulfs = "转交厂商";
  store->Complete("1", done);
  EXPECT_EQ(store->Find(Searched(), "完成处理", 0), std::nullopt);
  EXPECT_EQ(store->Find(Searched(), "转交厂商", 0), 5u);
}

TEST_P(ReportFindTest, AMatchIsFoundOnTheLastPageAndNearTheTopOfAFullTable) {
  auto store = std::make_unique<app::ReportStore>(database());
  for (int i = 1; i <= 45; ++i) store->Post("p", "task " + std::to_string(i));
  store->Post("p", "the 最旧 one");  // id 46, at position 0
  struct Case {
    const char* text;
    std::size_t from;
    std::optional<std::size_t> expected;
  } cases[] = {
      {"task 1", 0, 27},     // "task 19" is the newest holding it
      {"task 1", 37, 45},    // the oldest, on the last page (positions 40-45)
      {"TASK 2", 0, 17},     // "task 29"
      {"k 45", 0, 1},
      {"最旧", 0, 0},
      {"the 最旧", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from));
    EXPECT_EQ(store->Find(Searched(), c.text, c.from), c.expected);
    if (!c.expected) continue;
    // The page that holds it, as the grid reads it next: ids 46 down to 1.
    const std::size_t first = *c.expected / 20 * 20;
    const std::vector<app::Task> page = store->Rows(first, 20);
    ASSERT_EQ(page.size(), std::min<std::size_t>(20, 46 - first));
    EXPECT_EQ(page.front().id, static_cast<long long>(46 - first));
  }
}

TEST_P(ReportFindTest, LettersBeyondAsciiAreComparedAsTheBackendsScanComparesThem) {
  auto store = std::make_unique<app::ReportStore>(database());
  store->Post("p", "ÄRGER mit Straße");
  // SQLite's scan folds ASCII letters only; MySQL's LOWER folds them all.
  const std::optional<std::size_t> folded = mysql() ? std::optional<std::size_t>(0) : std::nullopt;
  EXPECT_EQ(store->Find(Searched(), "ärger", 0), folded);
  EXPECT_EQ(store->Find(Searched(), "Är", 0), 0u);
  EXPECT_EQ(store->Find(Searched(), "ÄRGER MIT", 0), 0u);
  EXPECT_EQ(store->Find(Searched(), "STRAßE", 0), 0u);
}

TEST_P(ReportFindTest, ASearchPastItsTimeIsStoppedAndTheNextOneWorks) {
  // 300,000 tasks from a cross join of digits (MariaDB bounds recursion).
  const std::string digits = "(SELECT 0 AS k UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL "
                             "SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 "
                             "UNION ALL SELECT 9)";
  Exec("INSERT INTO zhoubao (sdate, sfabr, xiangmmc, chulfs) "
       "SELECT '2024-01-05 10:30:00', 'seed', 'project name of some length', 'handled in the usual way' FROM " +
       digits + " a, " + digits + " b, " + digits + " c, " + digits + " d, " + digits + " e, " + digits +
       " f LIMIT 300000");
  auto store = std::make_unique<app::ReportStore>(database());
  store->set_find_timeout(std::chrono::milliseconds(1));
  // Two characters: too short for SQLite's find index, so the table is
  // scanned; MySQL scans its find texts for any length.
  EXPECT_THROW(store->Find(Searched(), "无此", 0), db::TaskSearchTimeout);
  store->set_find_timeout(std::chrono::seconds(60));
  EXPECT_EQ(store->Find(Searched(), "无此", 0), std::nullopt);
  EXPECT_EQ(store->Find(Searched(), "not in any task", 0), std::nullopt);
  EXPECT_EQ(store->Find(Searched(), "USUAL", 10), 10u);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportFindTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
