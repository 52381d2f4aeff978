// The number of tasks kept by the database in step with the table, as the
// report's pager reads it.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/task_table.h"
#include "tests/db/backend_fixture.h"

namespace {

class TaskCounterTest : public wr_test::BackendTest {};

// Five tasks posted and one put in by hand make ids 1 to 6; taking out 2 and 4 leaves 1, 3, 5 and
// 6. So the newest id, 6, and the number of tasks, 4, differ, and a count worked out from the
// bound would fail here.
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
  // The table's own count is the yardstick: the kept number has to agree with it after writes that
  // did not come through TaskTable.
  EXPECT_EQ(extent.count, Count("SELECT COUNT(*) FROM zhoubao"));
  // Up to an older bound: the tasks after it are taken off.
  EXPECT_EQ(table.CountUpTo(5), 3);
  // At the newest bound nothing is taken off: 1, 3, 5 and 6 all count.
  EXPECT_EQ(table.CountUpTo(6), 4);
}

// No table is emptied here: one counter row is overwritten with 42, which no trigger on zhoubao
// notices. Only a recount during the next opening can bring the number back to 1.
TEST_P(TaskCounterTest, ATableEmptiedWithoutItsTriggersIsCountedAfreshAtTheNextStart) {
  db::TaskTable(database()).Insert("d", "p", "x");
  // Past the triggers: the counter goes wrong until the database is opened again.
  Exec("UPDATE zhoubao_count SET n = 42 WHERE id = 1");
  // Drops the pool, so that the database() call below opens the database again and runs its
  // set-up.
  database_.reset();
  EXPECT_EQ(db::TaskTable(database()).CurrentExtent().count, 1);
}

// A one-shot command's opening leaves the counter to the server's next start
// and counts the table itself, right also when the counter is wrong.
TEST_P(TaskCounterTest, AOneShotOpeningCountsTheTasksItselfAndLeavesTheCounterAlone) {
  db::TaskTable(database()).Insert("d", "p", "x");
  db::TaskTable(database()).Insert("d", "p", "y");
  // A wrong count, whatever slots the inserts went to: a recount would mend it.
  Exec("UPDATE zhoubao_count SET n = 42 WHERE id = 1");
  // The sum depends on which slots the two inserts were counted in: with both in slot 0 it is 2 +
  // 42 = 44. It is therefore read rather than assumed, and only has to differ from the true 2 for
  // the checks below to mean anything.
  const long long wrong = Count("SELECT SUM(n) FROM zhoubao_count");
  ASSERT_NE(wrong, 2);
  db::DatabaseOptions options = Options();
  // Everything else stays as in the fixture's options, so the second opening reaches the same
  // database while the fixture's own pool remains open.
  options.server_set_up = false;
  {
    db::Database one_shot(options);
    EXPECT_FALSE(one_shot.has_task_counter());
    // 2 can come only from the table, since the counter's sum is known to be something else.
    EXPECT_EQ(db::TaskTable(one_shot).CurrentExtent().count, 2);
    EXPECT_EQ(db::TaskTable(one_shot).CountUpTo(1), 1);
  }
  // Still the wrong sum: an opening that had recounted would have left 2 here.
  EXPECT_EQ(Count("SELECT SUM(n) FROM zhoubao_count"), wrong);
}

// Each step is compared with the stamp the step before it left, so a step is judged by its own
// effect alone. The steps depend on their order: the change of id turns the first task into 1000,
// and the delete then looks for 1000.
TEST_P(TaskCounterTest, TheChangeStampMovesWithEveryWriteByAnyoneAndWithNoRead) {
  db::TaskTable table(database());
  std::optional<long long> stamp = table.ChangeStamp();
  // Without a stamp at the start the comparisons below would be between empty values and say
  // nothing about writes.
  ASSERT_TRUE(stamp);
  const long long id = table.Insert("d", "p", "x");
  struct Step {
    const char* what;
    std::function<void()> run;
    bool moves;
  };
  const std::vector<Step> steps = {
      {"an insert", [&] { table.Insert("d", "p", "y"); }, true},
      {"reads", [&] { table.Page(id + 1, 20, 0), table.Find(id), table.CurrentExtent(); }, false},
      {"a completion", [&] { table.Complete(id, db::TaskCompletion{"j", "c"}); }, true},
      {"an update by hand", [&] { Exec("UPDATE zhoubao SET sfgd = 1"); }, true},
      {"an id changed by hand", [&] { Exec("UPDATE zhoubao SET id = 1000 WHERE id = " + std::to_string(id)); }, true},
      {"a delete", [&] { Exec("DELETE FROM zhoubao WHERE id = 1000"); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    const std::optional<long long> now = table.ChangeStamp();
    EXPECT_EQ(now != stamp, step.moves);
    // Nothing writes between the two calls, so the stamp that comes with the extent has to be the
    // one ChangeStamp gives by itself.
    EXPECT_EQ(table.CurrentExtent().stamp, now);
    EXPECT_EQ(table.CurrentExtent().count, Count("SELECT COUNT(*) FROM zhoubao"));
    // The reads step needs this: it must be held against the stamp after the insert, not the one
    // from the beginning.
    stamp = now;
  }
}

// Puts a one-row counter without a v column and its insert trigger in place of the present ones,
// then opens the database again. The old layout has to be replaced, the tasks kept and counted,
// and the old trigger removed.
TEST_P(TaskCounterTest, ASingleRowCounterOfAnEarlierVersionIsMigrated) {
  db::TaskTable(database()).Insert("d", "p", "x");
  // These triggers belong to zhoubao, so dropping zhoubao_count would not take them along; left
  // behind, they would go on writing to a table of another shape.
  for (const char* trigger : {"zhoubao_slots_insert", "zhoubao_slots_update", "zhoubao_slots_delete"}) {
    Exec(std::string("DROP TRIGGER ") + trigger);
  }
  Exec("DROP TABLE zhoubao_count");
  Exec(mysql() ? "CREATE TABLE zhoubao_count (id INT NOT NULL PRIMARY KEY, n BIGINT NOT NULL) ENGINE=InnoDB"
               : "CREATE TABLE zhoubao_count (id INTEGER PRIMARY KEY, n INTEGER NOT NULL)");
  // One task is in the table already, so the old counter starts out right.
  Exec("INSERT INTO zhoubao_count (id, n) VALUES (1, 1)");
  Exec(mysql() ? "CREATE TRIGGER zhoubao_counted_insert AFTER INSERT ON zhoubao FOR EACH ROW "
                 "UPDATE zhoubao_count SET n = n + 1 WHERE id = 1"
               : "CREATE TRIGGER zhoubao_counted_insert AFTER INSERT ON zhoubao "
                 "BEGIN UPDATE zhoubao_count SET n = n + 1 WHERE id = 1; END");
  database_.reset();

  db::TaskTable table(database());
  ASSERT_TRUE(database().has_task_counter());
  // One row per slot, sixty of them, in place of the single row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao_count"), 60);
  EXPECT_EQ(table.CurrentExtent().count, 1);
  const std::optional<long long> stamp = table.ChangeStamp();
  table.Insert("d", "p", "y");
  // If the old trigger had survived beside the new ones, this insert would be counted twice and
  // the number would be 3.
  EXPECT_EQ(table.CurrentExtent().count, 2) << "counted once, by the new triggers only";
  EXPECT_NE(table.ChangeStamp(), stamp);
  EXPECT_EQ(Count(mysql() ? "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() "
                            "AND TRIGGER_NAME = 'zhoubao_counted_insert'"
                          : "SELECT COUNT(*) FROM sqlite_master WHERE name = 'zhoubao_counted_insert'"),
            0);
}

// The counter table already has its present shape here; only the text of the triggers is old. The
// next opening has to notice that and make them again without losing the count.
TEST_P(TaskCounterTest, SqliteTriggersThatSpreadOverSlotsAreMadeAgainOnSlotZero) {
  if (mysql()) GTEST_SKIP() << "MySQL keeps the slots";
  // The triggers of the version that spread the counts by id over the slots.
  const std::string slot = "((NEW.id % 60 + 60) % 60)";
  // The 60 added before the second modulo keeps a negative id within 0 to 59: -5 gives 55, and 125
  // gives 5.
  const std::string old_slot = "((OLD.id % 60 + 60) % 60)";
  for (const char* trigger : {"zhoubao_slots_insert", "zhoubao_slots_update", "zhoubao_slots_delete"}) {
    Exec(std::string("DROP TRIGGER ") + trigger);
  }
  Exec("CREATE TRIGGER zhoubao_slots_insert AFTER INSERT ON zhoubao BEGIN "
       "UPDATE zhoubao_count SET n = n + 1, v = v + 1 WHERE id = " + slot + "; END");
  // A comparison is 1 or 0 in SQLite. An id changed from 1 to 62 adds one to slot 2 and takes one
  // from slot 1; when both ids share a slot the two terms cancel and only v moves.
  Exec("CREATE TRIGGER zhoubao_slots_update AFTER UPDATE ON zhoubao BEGIN "
       "UPDATE zhoubao_count SET n = n + (id = " + slot + ") - (id = " + old_slot + "), v = v + 1 WHERE id IN (" +
       old_slot + ", " + slot + "); END");
  Exec("CREATE TRIGGER zhoubao_slots_delete AFTER DELETE ON zhoubao BEGIN "
       "UPDATE zhoubao_count SET n = n - 1, v = v + 1 WHERE id = " + old_slot + "; END");
  const long long first = db::TaskTable(database()).Insert("d", "p", "x");
  // Shows that the old triggers were in force: triggers on slot 0 would have left this task's own
  // slot at 0.
  ASSERT_EQ(Count("SELECT n FROM zhoubao_count WHERE id = " + std::to_string(first % 60)), 1);
  database_.reset();

  db::TaskTable table(database());
  ASSERT_TRUE(database().has_task_counter());
  // The new triggers are told by their text, as their names are the same as the old ones'. All
  // three have to name slot 0.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'zhoubao_slots_%' "
                  "AND sql LIKE '%WHERE id = 0;%'"),
            3);
  const long long second = table.Insert("d", "p", "y");
  // Taken after the second insert, so that only the update below can account for a different
  // stamp.
  const std::optional<long long> stamp = table.ChangeStamp();
  Exec("UPDATE zhoubao SET chulfs = 'c' WHERE id = " + std::to_string(first));
  EXPECT_NE(table.ChangeStamp(), stamp) << "a change of a task outside slot 0 moves it";
  Exec("DELETE FROM zhoubao WHERE id = " + std::to_string(second));
  // Two tasks less one: the first, counted by the old triggers, is still in the number.
  EXPECT_EQ(table.CurrentExtent().count, 1);
  EXPECT_EQ(table.CurrentExtent().stamp, table.ChangeStamp());
}

INSTANTIATE_TEST_SUITE_P(Backends, TaskCounterTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
