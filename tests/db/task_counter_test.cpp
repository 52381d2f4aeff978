// The number of tasks kept by the database in step with the table, as the
// report's pager reads it.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include <string>

#include "db/database.h"
#include "db/task_table.h"
#include "tests/db/backend_fixture.h"

namespace {

class TaskCounterTest : public wr_test::BackendTest {};

TEST_P(TaskCounterTest, InsertsAndDeletesByAnyoneAreCountedWithoutCountingTheTable) {
  ASSERT_TRUE(database().has_task_counter());
  db::TaskTable table(database());
  EXPECT_EQ(table.CurrentExtent().count, 0);
  for (int i = 0; i < 5; ++i) table.Insert("2024-01-05 10:30:00", "p", "task " + std::to_string(i));
  // Behind the application's back: a row in and two out.
  Exec("INSERT INTO zhoubao (sdate, sfabr, xiangmmc) VALUES ('d', 'q', 'by hand')");
  Exec("DELETE FROM zhoubao WHERE id IN (2, 4)");
  const db::TaskTable::Extent extent = table.CurrentExtent();
  EXPECT_EQ(extent.bound, 6);
  EXPECT_EQ(extent.count, 4);
  EXPECT_EQ(extent.count, Count("SELECT COUNT(*) FROM zhoubao"));
  // Up to an older bound: the tasks after it are taken off.
  EXPECT_EQ(table.CountUpTo(5), 3);
  EXPECT_EQ(table.CountUpTo(6), 4);
}

TEST_P(TaskCounterTest, ATableEmptiedWithoutItsTriggersIsCountedAfreshAtTheNextStart) {
  db::TaskTable(database()).Insert("d", "p", "x");
  // Past the triggers: the counter goes wrong until the database is opened again.
  Exec("UPDATE zhoubao_count SET n = 42 WHERE id = 1");
  database_.reset();
  EXPECT_EQ(db::TaskTable(database()).CurrentExtent().count, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, TaskCounterTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
