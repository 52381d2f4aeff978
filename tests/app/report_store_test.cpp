/*
 * Runs the report store against SQLite and MySQL: posting, completing, looking up, paging and
 * walking with a cursor. Several stores on one database play separate sessions. A store's count,
 * pages and cursor stop at the newest task known at its last refresh, which its own posts and
 * completions also bring about, while lookups and completions by id reach tasks beyond that bound.
 * The bound decides which tasks are shown, not their texts, which are read as they are now. Many
 * expectations name exact ids and rely on a fresh table numbering its tasks 1, 2, 3 and so on.
 */
#include "app/report_store.h"

#include <gtest/gtest.h>
#include <soci/soci.h>

#include "tests/db/backend_fixture.h"

namespace {

class ReportStoreTest : public wr_test::BackendTest {
 protected:
  // Every call gives a store with a view of its own over the same database. The store's clock
  // reads now_ through the fixture, so a store must not outlive the test.
  std::unique_ptr<app::ReportStore> NewStore() {
    return std::make_unique<app::ReportStore>(database(), [this] { return now_; });
  }

  static std::vector<long long> Ids(const std::vector<app::Task>& tasks) {
    std::vector<long long> ids;
    for (const app::Task& task : tasks) ids.push_back(task.id);
    return ids;
  }

  // Takes the cursor by value, so a caller passes a temporary or moves its own in. An error from
  // Next passes through, and the ids gathered so far are lost with it.
  static std::vector<long long> CursorIds(app::TaskCursor cursor) {
    std::vector<long long> ids;
    app::Task task;
    while (cursor.Next(task)) ids.push_back(task.id);
    return ids;
  }

  // Both ends are included: Descending(5, 1) is 5, 4, 3, 2, 1. A low above high gives an empty
  // list.
  static std::vector<long long> Descending(long long high, long long low) {
    std::vector<long long> ids;
    for (long long id = high; id >= low; --id) ids.push_back(id);
    return ids;
  }

  // A fixed instant, so the posting time can be compared exactly. The expected text comes from the
  // same local time conversion, which keeps the test independent of the machine's time zone.
  app::TimePoint now_ = std::chrono::system_clock::from_time_t(1700000000);
};

TEST_P(ReportStoreTest, AnEmptyTableGivesAnEmptyGrid) {
  auto store = NewStore();
  EXPECT_EQ(store->RowCount(), 0u);
  EXPECT_TRUE(store->Rows(0, 20).empty());
  EXPECT_TRUE(CursorIds(store->OpenCursor()).empty());
  // A well-formed id that no row has gives an empty optional, not an error.
  EXPECT_FALSE(store->Locate("1"));
}

TEST_P(ReportStoreTest, PostingLetsTheDatabaseAssignIdsAndShowsNewestFirst) {
  auto store = NewStore();
  long long first = store->Post("alice", "项目一");
  long long second = store->Post("bob", "project two");
  EXPECT_GT(first, 0);
  // Only the order of the ids is required here, not that they are neighbours.
  EXPECT_GT(second, first);
  ASSERT_EQ(store->RowCount(), 2u);
  std::vector<app::Task> rows = store->Rows(0, 20);
  ASSERT_EQ(Ids(rows), (std::vector<long long>{second, first}));
  const app::Task& task = rows[1];
  EXPECT_EQ(task.sfabr, "alice");
  EXPECT_EQ(task.xiangmmc, "项目一");
  EXPECT_EQ(task.sdate, app::LocalTimeText(now_));
  // Date, blank and time: 10 + 1 + 8 = 19 characters, as in "2024-01-05 10:00:00".
  EXPECT_EQ(task.sdate.size(), 19u);
  for (const char* column : {"jiesr", "chulfs", "houxjh", "haos", "wentigl"}) {
    EXPECT_EQ(task.FieldText(column), "") << column << " is not written by posting";
  }
  // A flag has no empty text: one that is not set reads as "False".
  EXPECT_EQ(task.FieldText("sfgd"), "False");
  EXPECT_EQ(task.FieldText("id"), std::to_string(first));
}

TEST_P(ReportStoreTest, RowsOfOtherSessionsShowAfterRefreshPostOrCompletion) {
  auto mine = NewStore();
  auto theirs = NewStore();
  long long a = theirs->Post("them", "a");
  // The view is bounded when the store is made, not when it is first read: mine had read nothing
  // before "a" was posted, yet does not count it.
  EXPECT_EQ(mine->RowCount(), 0u);
  EXPECT_TRUE(mine->Rows(0, 20).empty());
  EXPECT_TRUE(CursorIds(mine->OpenCursor()).empty());
  mine->Refresh();
  EXPECT_EQ(Ids(mine->Rows(0, 20)), (std::vector<long long>{a}));

  long long b = theirs->Post("them", "b");
  long long c = mine->Post("me", "c");
  // Posting "c" refreshes the view of mine, which brings in "b" from the other session as well.
  EXPECT_EQ(Ids(mine->Rows(0, 20)), (std::vector<long long>{c, b, a}));

  long long d = theirs->Post("them", "d");
  EXPECT_EQ(mine->RowCount(), 3u);
  // The completion carries only default values; what matters is that it refreshes the view, so "d"
  // appears below.
  EXPECT_TRUE(mine->Complete(std::to_string(a), app::TaskCompletion{}));
  EXPECT_EQ(Ids(mine->Rows(0, 20)), (std::vector<long long>{d, c, b, a}));
}

TEST_P(ReportStoreTest, PagesAreStableUntilTheNextRefresh) {
  auto store = NewStore();
  auto other = NewStore();
  for (int i = 0; i < 45; ++i) store->Post("u", "p" + std::to_string(i));
  ASSERT_EQ(store->RowCount(), 45u);
  // These take ids 46 to 50. Were they let into the view, each page would shift by five rows and
  // repeat rows of the page before it.
  for (int i = 0; i < 5; ++i) other->Post("other", "later");
  EXPECT_EQ(Ids(store->Rows(0, 20)), Descending(45, 26));
  EXPECT_EQ(Ids(store->Rows(20, 20)), Descending(25, 6));
  // 45 rows leave five for the third page, so a page may be shorter than asked for.
  EXPECT_EQ(Ids(store->Rows(40, 20)), Descending(5, 1));
  // An offset equal to the row count is past the last row and gives an empty page, not an error.
  EXPECT_TRUE(store->Rows(45, 20).empty());
  // Ids start at 1 and the names at p0, so offset 20 is id 25 and holds "p24".
  EXPECT_EQ(store->Rows(20, 20)[0].xiangmmc, "p24");
  store->Refresh();
  EXPECT_EQ(store->RowCount(), 50u);
  EXPECT_EQ(Ids(store->Rows(0, 5)), Descending(50, 46));
}

TEST_P(ReportStoreTest, PagesReadInAnyOrderAndOverGapsGiveTheSameRows) {
  auto store = NewStore();
  for (int i = 0; i < 60; ++i) store->Post("u", "p" + std::to_string(i));
  // Gaps in the ids: tasks 50..41 and 7 are gone before the refresh.
  database().Run([](soci::session& sql) { sql << "DELETE FROM zhoubao WHERE (id BETWEEN 41 AND 50) OR id = 7"; });
  store->Refresh();
  // The expected view has 49 rows: the ten ids 60 to 51, then 40 down to 1 without 7.
  std::vector<long long> view = Descending(60, 51);
  for (long long id = 40; id >= 1; --id) {
    if (id != 7) view.push_back(id);
  }
  ASSERT_EQ(store->RowCount(), view.size());
  auto expected = [&](std::size_t offset, std::size_t count) {
    std::size_t end = std::min(view.size(), offset + count);
    // The offset is checked first because an iterator beyond the end of the vector must not be
    // formed. Near the end the page is cut: offset 45 with count 20 leaves four rows.
    return offset >= end ? std::vector<long long>{} : std::vector<long long>(view.begin() + offset, view.begin() + end);
  };
  // Pages again, forward, backward, jumps, a page size that changes, the end.
  const std::pair<std::size_t, std::size_t> reads[] = {{0, 20}, {0, 20}, {20, 20}, {40, 20}, {20, 20}, {33, 5},
                                                       {10, 20}, {38, 3}, {45, 20}, {48, 20}, {7, 1}, {0, 49}};
  // One store serves all the reads in this order, so a position it might carry over from one page
  // meets a repeat, a step back, a jump and a new page size.
  for (const auto& [offset, count] : reads) {
    SCOPED_TRACE(testing::Message() << offset << "+" << count);
    EXPECT_EQ(Ids(store->Rows(offset, count)), expected(offset, count));
  }
  // A refresh starts over: newer tasks come first again.
  store->Post("u", "newest");
  EXPECT_EQ(Ids(store->Rows(0, 2)), (std::vector<long long>{61, 60}));
  // Eleven tasks, 61 to 51, now stand above the gap, so offset 11 is id 40 and offset 20 is id 31.
  EXPECT_EQ(Ids(store->Rows(20, 2)), (std::vector<long long>{31, 30}));
}

TEST_P(ReportStoreTest, PagesFromTheEndBackwardsGiveTheSameRowsAsFromTheTop) {
  // Each post goes through a store of its own, so the two stores compared below start without
  // having read or posted.
  for (int i = 0; i < 70; ++i) NewStore()->Post("u", "p" + std::to_string(i));
  database().Run([](soci::session& sql) { sql << "DELETE FROM zhoubao WHERE id IN (3, 33, 64)"; });
  auto top = NewStore();
  auto bottom = NewStore();
  ASSERT_EQ(top->RowCount(), 67u);
  std::vector<std::vector<long long>> from_top;
  // Offsets 0, 20, 40 and 60: three full pages and a last one of seven rows.
  for (std::size_t offset = 0; offset < 67; offset += 20) from_top.push_back(Ids(top->Rows(offset, 20)));
  // The last page first, then each one before it; a short read at the end.
  for (std::size_t page = from_top.size(); page-- > 0;) {
    SCOPED_TRACE(page);
    // The first read of this store is at offset 60, with no earlier page to start from.
    EXPECT_EQ(Ids(bottom->Rows(page * 20, 20)), from_top[page]);
  }
  EXPECT_EQ(Ids(bottom->Rows(65, 20)), (std::vector<long long>{2, 1}));
  // With 3 deleted, the last seven rows are 8, 7, 6, 5, 4, 2, 1, so offset 60 starts at id 8.
  EXPECT_EQ(Ids(bottom->Rows(60, 3)), (std::vector<long long>{8, 7, 6}));
}

TEST_P(ReportStoreTest, APageReadAgainShowsTheTextsOfTheTableAsItIsNow) {
  auto store = NewStore();
  auto other = NewStore();
  for (int i = 0; i < 3; ++i) store->Post("u", "p" + std::to_string(i));
  // Again and again, so that every pooled connection reads the page twice.
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    app::TaskCompletion values;
    values.chulfs = "round " + std::to_string(round);
    values.sfwc = round % 2 == 1;
    // Completed through the other store, so the reading store is not refreshed: the new text must
    // reach its page without that.
    ASSERT_TRUE(other->Complete("2", values));
    std::vector<app::Task> page = store->Rows(0, 20);
    ASSERT_EQ(Ids(page), Descending(3, 1));
    EXPECT_EQ(page[1].chulfs, values.chulfs);
    EXPECT_EQ(page[1].sfwc, values.sfwc);
    // The neighbouring task stays empty, so the row's new text did not spill into another row of
    // the page.
    EXPECT_EQ(page[0].chulfs, "");
  }
}

TEST_P(ReportStoreTest, CursorWalksTheWholeGridInBatchesAsOfTheLastRefresh) {
  auto store = NewStore();
  for (int i = 0; i < 30; ++i) store->Post("u", "p");
  auto other = NewStore();
  other->Post("other", "after the refresh");
  // The sizes cover one row per fetch, a short last batch (four of 7, then 2), a batch that ends
  // exactly with the grid, and one larger than the grid.
  for (std::size_t batch : {1u, 7u, 30u, 500u}) {
    SCOPED_TRACE(batch);
    EXPECT_EQ(CursorIds(store->OpenCursor(batch)), Descending(30, 1));
  }
  // A cursor moved mid-walk, with its next batch being fetched, goes on where it was.
  app::TaskCursor cursor = store->OpenCursor(4);
  app::Task task;
  ASSERT_TRUE(cursor.Next(task));
  // The first batch holds 30 to 27 and 30 is already given out, so the moved cursor must carry
  // both the remaining rows and its place in the walk.
  EXPECT_EQ(CursorIds(std::move(cursor)), Descending(29, 1));
}

TEST_P(ReportStoreTest, CompletionWritesTheHandlingFieldsOfThatTaskOnly) {
  auto store = NewStore();
  long long id = store->Post("alice", "the project");
  long long untouched = store->Post("alice", "another");
  // The values are, in order, jiesr, chulfs, houxjh, haos, wentigl, sfgd and sfwc.
  app::TaskCompletion done{"bob", "rebooted", "watch it", "2.5", "故障处理", true, true};
  EXPECT_TRUE(store->Complete(std::to_string(id), done));
  std::optional<app::Task> task = store->Locate(std::to_string(id));
  ASSERT_TRUE(task);
  EXPECT_EQ(task->jiesr, "bob");
  EXPECT_EQ(task->chulfs, "rebooted");
  EXPECT_EQ(task->houxjh, "watch it");
  EXPECT_EQ(task->haos, "2.5");
  EXPECT_EQ(task->wentigl, "故障处理");
  EXPECT_TRUE(task->sfgd);
  EXPECT_TRUE(task->sfwc);
  EXPECT_EQ(task->xiangmmc, "the project") << "the project name is not written back";
  EXPECT_EQ(task->sfabr, "alice");

  // Completing again with the boxes unticked clears both flags; the later write wins.
  app::TaskCompletion again{"carol", "", "", "4", "安装调试", false, false};
  EXPECT_TRUE(store->Complete(std::to_string(id), again));
  task = store->Locate(std::to_string(id));
  EXPECT_FALSE(task->sfgd);
  EXPECT_FALSE(task->sfwc);
  EXPECT_EQ(task->jiesr, "carol");
  // An empty text is written like any other and replaces "rebooted"; it does not mean "leave as it
  // is".
  EXPECT_EQ(task->chulfs, "");

  // The second task shows that the update is limited to the id given.
  std::optional<app::Task> other = store->Locate(std::to_string(untouched));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->jiesr, "");
  EXPECT_FALSE(other->sfwc);
}

TEST_P(ReportStoreTest, CompletingAMissingTaskChangesNothingButStillRefreshes) {
  auto store = NewStore();
  auto other = NewStore();
  long long id = store->Post("alice", "to be deleted");
  long long kept = store->Post("alice", "kept");
  Exec("DELETE FROM zhoubao WHERE id = " + std::to_string(id));
  // Posted by the other store, so it can appear in the last check only if a completion that found
  // no task still refreshed the view.
  long long newer = other->Post("other", "newer");
  app::TaskCompletion done{"bob", "x", "y", "1", "安装调试", true, true};
  EXPECT_FALSE(store->Complete(std::to_string(id), done));
  // Text that is not wholly a decimal number, a number too large for 64 bits, and ids that no task
  // has are answered alike: false or no task, with no exception.
  for (const char* bad : {"", "abc", "1 ", " 1", "1.0", "0x1", "99999999999999999999", "-1", "0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(store->Complete(bad, done));
    EXPECT_FALSE(store->Locate(bad));
  }
  // Posting leaves jiesr NULL, so one value here would mean that a failed completion wrote to the
  // remaining task.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao WHERE jiesr IS NOT NULL"), 0);
  EXPECT_EQ(Ids(store->Rows(0, 20)), (std::vector<long long>{newer, kept}));
}

TEST_P(ReportStoreTest, ATaskPostedElsewhereSinceTheLastRefreshCanBeCompleted) {
  auto store = NewStore();
  auto other = NewStore();
  long long id = other->Post("other", "new");
  // The store has not refreshed since the post: a lookup goes to the table by id and ignores the
  // bound of the view.
  EXPECT_TRUE(store->Locate(std::to_string(id)));
  EXPECT_TRUE(store->Complete(std::to_string(id), app::TaskCompletion{"me", "done", "", "4", "操作咨询", false, true}));
  EXPECT_EQ(store->Locate(std::to_string(id))->jiesr, "me");
}

TEST_P(ReportStoreTest, MetacharactersAndMarkupInEveryFieldAreStoredVerbatim) {
  const std::string texts[] = {"x' OR '1'='1", "'); DELETE FROM zhoubao; --", "<script>alert(\"x\")</script>",
                               "a\\b\\\\c", "%_*?", "  ", "多行\n文本\t😀", "&nbsp;&amp;"};
  auto store = NewStore();
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    long long id = store->Post(text, text);
    // Each field gets its own suffix, so two columns swapped in writing or reading would show up
    // as a wrong text.
    app::TaskCompletion done{text, text + "1", text + "2", text + "3", text + "4", true, false};
    ASSERT_TRUE(store->Complete(std::to_string(id), done));
    // The newest task comes first, so a page of one row is the task just posted.
    std::vector<app::Task> rows = store->Rows(0, 1);
    ASSERT_EQ(rows.size(), 1u);
    const app::Task& task = rows[0];
    EXPECT_EQ(task.id, id);
    EXPECT_EQ(task.sfabr, text);
    EXPECT_EQ(task.xiangmmc, text);
    EXPECT_EQ(task.jiesr, text);
    EXPECT_EQ(task.chulfs, text + "1");
    EXPECT_EQ(task.houxjh, text + "2");
    EXPECT_EQ(task.haos, text + "3");
    EXPECT_EQ(task.wentigl, text + "4");
    EXPECT_TRUE(task.sfgd);
    EXPECT_FALSE(task.sfwc);
  }
  // One of the texts contains a DELETE statement; a full count shows that it was stored, not run.
  EXPECT_EQ(store->RowCount(), std::size(texts));
  app::TaskCursor cursor = store->OpenCursor(3);
  app::Task task;
  // Counts the tasks given so far. The walk is newest first, so the texts are expected from the
  // last one back.
  std::size_t n = 0;
  while (cursor.Next(task)) EXPECT_EQ(task.xiangmmc, texts[std::size(texts) - 1 - n++]);
  EXPECT_EQ(n, std::size(texts));
}

TEST_P(ReportStoreTest, ADatabaseErrorReachesTheCallerAndTheStoreGoesOn) {
  auto store = NewStore();
  long long id = store->Post("alice", "p");
  Exec("DROP TABLE zhoubao");
  // With the table gone, reads and writes alike must report the failure as db::DatabaseError.
  EXPECT_THROW(store->Refresh(), db::DatabaseError);
  EXPECT_THROW(store->Rows(0, 20), db::DatabaseError);
  EXPECT_THROW(store->Post("alice", "q"), db::DatabaseError);
  EXPECT_THROW(store->Complete(std::to_string(id), app::TaskCompletion{}), db::DatabaseError);
  // Opening the database again creates the missing table. The store goes
  // first: it keeps statements prepared on the pool's connections.
  store.reset();
  database_.reset();
  // database_ is empty at this point, so the call to database() in NewStore opens the database
  // anew.
  store = NewStore();
  EXPECT_EQ(store->RowCount(), 0u);
  EXPECT_GT(store->Post("alice", "r"), 0);
  EXPECT_EQ(store->RowCount(), 1u);
}

TEST_P(ReportStoreTest, FlagsAndNullsWrittenByOtherProgramsReadSensibly) {
  // Every column named is NULL except sfwc, as a program that does not go through the store might
  // leave it.
  Exec("INSERT INTO zhoubao (sdate, sfabr, xiangmmc, jiesr, chulfs, houxjh, haos, wentigl, sfgd, sfwc) "
       "VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 1)");
  auto store = NewStore();
  std::vector<app::Task> rows = store->Rows(0, 20);
  ASSERT_EQ(rows.size(), 1u);
  for (std::string_view column : app::kTaskColumns) {
    // The id has a number as its text and the flags read as "True" or "False", so the check for
    // empty text leaves them out.
    if (column == "id" || column == "sfgd" || column == "sfwc") continue;
    EXPECT_EQ(rows[0].FieldText(column), "") << column;
  }
  EXPECT_EQ(rows[0].FieldText("sfgd"), "False");
  EXPECT_EQ(rows[0].FieldText("sfwc"), "True");
  // An unknown column name gives an empty text, not an error.
  EXPECT_EQ(rows[0].FieldText("no_such_column"), "");

  // Any non-zero number is set.
  Exec("UPDATE zhoubao SET sfgd = 2, sfwc = 0");
  store->Refresh();
  rows = store->Rows(0, 20);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].FieldText("sfgd"), "True");
  EXPECT_EQ(rows[0].FieldText("sfwc"), "False");
}

TEST_P(ReportStoreTest, AFlagThatIsNoNumberFailsTheReadWithADatabaseError) {
  // Only SQLite lets another program store a word in an integer column.
  if (GetParam() != db::Backend::kSqlite) GTEST_SKIP() << "the column type refuses such a value";
  // SQLite keeps a word in an integer column as text when it cannot turn it into a number.
  Exec("INSERT INTO zhoubao (sdate, sfabr, xiangmmc, sfgd) VALUES ('2024-01-05 10:00:00', 'a', 'p', 'yes')");
  auto store = NewStore();
  // Making the store succeeds with such a row in the table; the error comes when the row itself is
  // read.
  EXPECT_THROW(store->Rows(0, 20), db::DatabaseError);
  EXPECT_THROW(CursorIds(store->OpenCursor()), db::DatabaseError);
}

// The grid's page and the export's cursor read the same row alike, whatever
// the table holds: NULLs, flags stored as numbers or as numeric text, texts
// with quotes and Chinese, a time spent stored as a number.
TEST_P(ReportStoreTest, ThePageAndTheCursorReadEveryKindOfValueAlike) {
  Exec("INSERT INTO zhoubao (sdate, sfabr, xiangmmc, jiesr, chulfs, houxjh, haos, wentigl, sfgd, sfwc) VALUES "
       "('2024-01-05 10:00:00', 'a', 'say \"hi\" & <b>', NULL, '处理', '', '2.5', '故障处理', 1, NULL)");
  Exec("INSERT INTO zhoubao (sdate, sfabr, xiangmmc, sfgd, sfwc) VALUES (NULL, NULL, NULL, 0, 1)");
  // The extra row exists on SQLite only, so the grid has three rows there and two on MySQL. The
  // sizes below are therefore compared with RowCount, not with a fixed number.
  if (GetParam() == db::Backend::kSqlite) {
    Exec("INSERT INTO zhoubao (sdate, sfabr, xiangmmc, haos, sfgd, sfwc) VALUES ('x', 'y', 'z', 4, '1', '0')");
  }
  auto store = NewStore();
  std::vector<app::Task> page = store->Rows(0, 20);
  std::vector<app::Task> walked;
  app::TaskCursor cursor = store->OpenCursor();
  for (app::Task task; cursor.Next(task);) walked.push_back(task);
  // Must hold before the loop, which uses the page's index on both lists.
  ASSERT_EQ(page.size(), walked.size());
  ASSERT_EQ(page.size(), store->RowCount());
  for (std::size_t i = 0; i < page.size(); ++i) {
    for (std::size_t column = 0; column < app::kTaskColumns.size(); ++column) {
      EXPECT_EQ(page[i].FieldTextAt(column), walked[i].FieldTextAt(column)) << i << " " << app::kTaskColumns[column];
    }
  }
  // Newest first, so the last row of the page is the first one inserted.
  const app::Task& first = page.back();
  EXPECT_EQ(first.xiangmmc, "say \"hi\" & <b>");
  EXPECT_EQ(first.chulfs, "处理");
  EXPECT_EQ(first.jiesr, "");
  EXPECT_TRUE(first.sfgd);
  EXPECT_FALSE(first.sfwc);
}

// The cursor fetches the next batch ahead: its rows still come in order, its
// error only when the walk gets to it, and a cursor left mid-walk ends cleanly.
TEST_P(ReportStoreTest, ABatchFetchedAheadKeepsItsRowsAndItsErrorForItsTurn) {
  if (GetParam() != db::Backend::kSqlite) GTEST_SKIP() << "the column type refuses a word";
  auto store = NewStore();
  for (int i = 0; i < 10; ++i) store->Post("u", "p");
  // Id 4 opens the third batch of three, so two good batches come before the failure.
  Exec("UPDATE zhoubao SET sfgd = 'yes' WHERE id = 4");
  store->Refresh();

  app::TaskCursor cursor = store->OpenCursor(3);  // batches 10-8, 7-5, 4-2, 1
  app::Task task;
  std::vector<long long> ids;
  EXPECT_THROW(
      {
        while (cursor.Next(task)) ids.push_back(task.id);
      },
      db::DatabaseError);
  // Rows 7 to 5 were still to be given while the failing batch was being fetched. An error raised
  // early would cut the list short at 8 or somewhere before 5.
  EXPECT_EQ(ids, Descending(10, 5));
  // The failed batch is fetched again, not replaced by rows already given.
  EXPECT_THROW(cursor.Next(task), db::DatabaseError);

  for (int i = 0; i < 5; ++i) {
    app::TaskCursor left = store->OpenCursor(2);
    // One of two rows is taken, then the cursor is destroyed at the end of the loop body, possibly
    // while its next batch is still being fetched.
    ASSERT_TRUE(left.Next(task));
  }
}
// A cluster hands out ids with gaps (each node its own step of the sequence),
// and a transaction rolled back leaves one: pages, the cursor and lookups go
// by the ids there are, never by arithmetic on them.
TEST_P(ReportStoreTest, IdsWithGapsArePagedWalkedAndFoundAsTheyAre) {
  const std::vector<long long> ids = {1, 4, 5, 9, 12, 13, 20, 31, 32, 47};
  for (long long id : ids) {
    Exec("INSERT INTO zhoubao (id, sfabr, xiangmmc) VALUES (" + std::to_string(id) + ", 'u', 'p" +
         std::to_string(id) + "')");
  }
  auto store = NewStore();
  const std::vector<long long> newest_first(ids.rbegin(), ids.rend());
  EXPECT_EQ(store->RowCount(), ids.size());
  EXPECT_EQ(Ids(store->Rows(0, 4)), (std::vector<long long>{47, 32, 31, 20}));
  // Counting down from 47 would put offset 4 at id 43, which does not exist; the fifth task there
  // is has id 13.
  EXPECT_EQ(Ids(store->Rows(4, 4)), (std::vector<long long>{13, 12, 9, 5}));
  EXPECT_EQ(Ids(store->Rows(8, 4)), (std::vector<long long>{4, 1}));
  for (std::size_t batch : {1u, 3u, 500u}) {
    SCOPED_TRACE(batch);
    EXPECT_EQ(CursorIds(store->OpenCursor(batch)), newest_first);
  }
  // 10 lies between the ids 9 and 12: a lookup must match exactly and not settle for the nearest
  // task.
  EXPECT_FALSE(store->Locate("10"));
  ASSERT_TRUE(store->Locate("31"));
  EXPECT_EQ(store->Locate("31")->xiangmmc, "p31");
  // A new post takes an id above every one there is.
  EXPECT_GT(store->Post("u", "new"), 47);
}

// Each test runs once for each backend. Tests that need a word in an integer column skip
// themselves on MySQL.
INSTANTIATE_TEST_SUITE_P(Backends, ReportStoreTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
