// MySQL's find texts: kept in step by the database whoever writes, built at
// the start for a table that has none or one out of step, and read by the
// grid's find.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/task_find_index.h"
#include "db/task_find_text.h"
#include "db/task_search.h"
#include "db/task_table.h"
#include "tests/db/backend_fixture.h"

namespace {

class TaskFindTextTest : public wr_test::BackendTest {
 protected:
  // The base set-up may skip or fail the test; the database is asked for its find texts only when
  // it did neither.
  void SetUp() override {
    wr_test::BackendTest::SetUp();
    if (!IsSkipped() && !HasFatalFailure()) ASSERT_TRUE(database().has_find_text());
  }

  // The newest task up to `upper` holding `text`, as the grid's find asks.
  std::optional<long long> Found(const std::string& text, long long upper = 1LL << 40) {
    // The default bound, 2 to the power of 40, lies far above the ids these tests make, so it
    // leaves no task out.
    return db::FindTask(database(), db::TaskFindIndexColumns(), text, upper, std::chrono::seconds(60));
  }

  // Tasks whose find text (either table) holds `text`, found without the
  // application's statement.
  long long Holding(const std::string& text) {
    // The comparison is by bytes, with only the searched text put in lower case, so a hit on
    // letters also shows that the stored text is in lower case. A text held by both tables for one
    // task counts twice. The text goes into the SQL as it is and must not contain a quote.
    return Count("SELECT (SELECT COUNT(*) FROM zhoubao_find_text WHERE LOCATE(CAST(LOWER('" + text +
                 "') AS BINARY), t) > 0) + (SELECT COUNT(*) FROM zhoubao_find_long WHERE LOCATE(CAST(LOWER('" + text +
                 "') AS BINARY), t) > 0)");
  }

  // Rows of zhoubao_find_long are not in this number.
  long long Texts() { return Count("SELECT COUNT(*) FROM zhoubao_find_text"); }
};

// Follows one task through its post, two completions, a change of id and its delete, with a second
// task put in by hand. After each write the old text must be gone as well as the new one found.
TEST_P(TaskFindTextTest, PostsCompletionsAndChangesByHandKeepTheTextsInStep) {
  db::TaskTable table(database());
  const long long id = table.Insert("2024-01-05 10:30:00", "p", "打印机 Fleet");
  EXPECT_EQ(Holding("打印机 fleet"), 1);
  db::TaskCompletion done;
  done.chulfs = "更换硒鼓";
  done.jiesr = "Zhang";
  table.Complete(id, done);
  EXPECT_EQ(Holding("更换硒鼓"), 1);
  EXPECT_EQ(Holding("zhang"), 1);
  done.chulfs = "另行处理";
  // A second completion overwrites the first one's chulfs, so the words about the earlier handling
  // must leave the text.
  table.Complete(id, done);
  EXPECT_EQ(Holding("更换硒鼓"), 0);
  EXPECT_EQ(Found("另行处理"), id);
  // Behind the application's back: a change of id, an insert and a delete.
  Exec("UPDATE zhoubao SET id = 40 WHERE id = " + std::to_string(id));
  EXPECT_EQ(Found("另行处理"), 40);
  // One row, not two: the text moved to id 40 and left nothing under the old id.
  EXPECT_EQ(Texts(), 1);
  Exec("INSERT INTO zhoubao (sdate, sfabr, xiangmmc) VALUES ('2024-01-06 09:00:00', 'q', 'by hand')");
  // The id is asked of the table instead of written out, as the earlier change to 40 may affect
  // which number comes next.
  EXPECT_EQ(Found("BY HAND"), Count("SELECT MAX(id) FROM zhoubao WHERE sfabr = 'q'"));
  Exec("DELETE FROM zhoubao WHERE id = 40");
  EXPECT_EQ(Found("另行处理"), std::nullopt);
  EXPECT_EQ(Texts(), 1);
}

// The run of letters alone fills kFindTextWidth, which puts the closing words beyond it. They must
// be found all the same, and be forgotten once a shorter completion replaces them.
TEST_P(TaskFindTextTest, ATextLongerThanItsRowIsFoundWholeAndLeavesWhenItShrinks) {
  db::TaskTable table(database());
  const long long id = table.Insert("2024-01-05 10:30:00", "p", "long one");
  db::TaskCompletion done;
  done.chulfs = std::string(db::kFindTextWidth, 'a') + " 结尾的字";
  table.Complete(id, done);
  table.Insert("2024-01-05 10:31:00", "p", "short one");
  EXPECT_EQ(Found("结尾的字"), id);
  EXPECT_EQ(Found("LONG ONE"), id);
  EXPECT_EQ(Found("aaaa"), id);
  // A bound just below the task's id leaves it out, so the search of long texts keeps to the bound
  // too.
  EXPECT_EQ(Found("结尾的字", id - 1), std::nullopt);
  // Only the long task has a row here; the short one posted after it adds none.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao_find_long"), 1);
  done.chulfs = "short again";
  table.Complete(id, done);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao_find_long"), 0);
  EXPECT_EQ(Found("结尾的字"), std::nullopt);
}

// One task has a field ending in "here" and another starting with "starts". Texts that would match
// only across two fields, joined directly, by a space or by the separator, must find nothing,
// while parts of the date and the id itself are found.
TEST_P(TaskFindTextTest, ATextIsFoundWithinOneFieldOnly) {
  db::TaskTable table(database());
  const long long id = table.Insert("2024-01-05 10:30:00", "p", "ends here");
  db::TaskCompletion done;
  done.jiesr = "starts there";
  table.Complete(id, done);
  struct Case {
    std::string text;
    std::optional<long long> expected;
  } cases[] = {
      {"ends here", id},
      {"herestarts", std::nullopt},
      {"here starts", std::nullopt},
      {"here\x1fstarts", std::nullopt},  // the separator itself: zhoubao is scanned
      {"30:00", id},
      {std::to_string(id), id},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Found(c.text), c.expected);
  }
}

// Each case spoils the texts in its own way: tables and triggers gone, rows gone, or rows for ids
// 999 and -5 that have no task. The next opening has to end in the same state for all three.
TEST_P(TaskFindTextTest, TextsMissingOrOutOfStepAreBuiltAtTheStart) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // run before the database is opened again
  } cases[] = {
      {"no texts", {"DROP TRIGGER zhoubao_find_text_insert", "DROP TRIGGER zhoubao_find_text_update",
                    "DROP TRIGGER zhoubao_find_text_delete", "DROP TABLE zhoubao_find_text",
                    "DROP TABLE zhoubao_find_long"}},
      {"emptied", {"TRUNCATE TABLE zhoubao_find_text"}},
      {"stale", {"INSERT INTO zhoubao_find_text (id, t) VALUES (999, 'stale'), (-5, 'stale')"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before left, so that the count of 2 below holds for each case.
    Exec("DELETE FROM zhoubao");
    db::TaskTable table(database());
    table.Insert("2024-01-05 10:30:00", "p", "早先的任务");
    db::TaskCompletion done;
    done.chulfs = std::string(db::kFindTextWidth, 'b') + " 很长的记录";
    // A task with a long text makes the rebuild fill zhoubao_find_long as well.
    table.Complete(table.Insert("2024-01-05 10:31:00", "p", "长的"), done);
    for (const std::string& statement : c.before) Exec(statement);
    database_.reset();
    EXPECT_EQ(Holding("早先的"), 1);
    EXPECT_EQ(Holding("很长的记录"), 1);
    EXPECT_EQ(Holding("stale"), 0);
    // Two tasks, two rows: the long one has its row here too. Its ending was still counted once
    // above, so it is held in only one of the two tables.
    EXPECT_EQ(Texts(), 2);
    // A post after the rebuild shows that the triggers work again, not just that the rows were
    // filled in.
    db::TaskTable(database()).Insert("d", "p", "later one");
    EXPECT_EQ(Holding("later"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Mysql, TaskFindTextTest, testing::Values(db::Backend::kMysql), wr_test::BackendName);

}  // namespace
