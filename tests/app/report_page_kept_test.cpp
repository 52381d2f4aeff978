// The page a store keeps between views, and the counts behind the pager,
// with two stores on two connection pools of one database standing in for
// two server processes.
#include <gtest/gtest.h>
#include <soci/soci.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/report_store.h"
#include "tests/db/backend_fixture.h"

namespace {

class ReportPageKeptTest : public wr_test::BackendTest {
 protected:
  // The other process: a pool of its own on the same database.
  db::Database& other_database() {
    if (!other_) other_ = std::make_unique<db::Database>(Options());
    return *other_;
  }

  std::unique_ptr<app::ReportStore> Store(db::Database& database) {
    return std::make_unique<app::ReportStore>(database, [] { return std::chrono::system_clock::from_time_t(0); });
  }

  static std::vector<std::string> Handling(const std::vector<app::Task>& tasks) {
    std::vector<std::string> texts;
    for (const app::Task& task : tasks) texts.push_back(task.xiangmmc + ":" + task.chulfs);
    return texts;
  }

  std::uint64_t Leases() { return database().statistics().leases.load(); }

  void TearDown() override {
    other_.reset();
    BackendTest::TearDown();
  }

  std::unique_ptr<db::Database> other_;
};

TEST_P(ReportPageKeptTest, CountsAreRightAfterPostsCompletionsAndDeletesFromTwoProcesses) {
  auto mine = Store(database());
  auto theirs = Store(other_database());
  std::vector<long long> ids;
  for (int i = 0; i < 4; ++i) {
    ids.push_back(mine->Post("me", "m" + std::to_string(i)));
    ids.push_back(theirs->Post("them", "t" + std::to_string(i)));
  }
  EXPECT_TRUE(theirs->Complete(std::to_string(ids[0]), app::TaskCompletion{"them", "done"}));
  Exec("DELETE FROM zhoubao WHERE id = " + std::to_string(ids[3]));
  const long long counted = Count("SELECT COUNT(*) FROM zhoubao");
  ASSERT_EQ(counted, 7);
  for (app::ReportStore* store : {mine.get(), theirs.get()}) {
    store->Refresh();
    EXPECT_EQ(store->RowCount(), static_cast<std::size_t>(counted));
  }
  // On MySQL spread over rows of their own: no single row that every post
  // of every node updates. SQLite's writers take turns over the whole
  // database anyway: its count and stamp are slot 0's.
  if (mysql()) {
    EXPECT_GE(Count("SELECT COUNT(*) FROM zhoubao_count WHERE n <> 0"), 7);
  } else {
    EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao_count WHERE id <> 0 AND n <> 0"), 0);
  }
  EXPECT_EQ(Count("SELECT SUM(n) FROM zhoubao_count"), counted);
}

TEST_P(ReportPageKeptTest, APageViewedAgainUnchangedIsNotReadAgain) {
  auto mine = Store(database());
  for (int i = 0; i < 3; ++i) mine->Post("me", "p" + std::to_string(i));
  const std::vector<std::string> shown = Handling(mine->Rows(0, 20));
  const std::uint64_t before = Leases();
  EXPECT_EQ(Handling(mine->Rows(0, 20)), shown);
  EXPECT_EQ(Leases() - before, 1u) << "one look at the change stamp, no read of the rows";
  // A text changed with the stamp put back, as if nothing had changed: the
  // kept rows are shown, which proves they were not read again.
  Exec("UPDATE zhoubao SET chulfs = 'unseen' WHERE xiangmmc = 'p1'");
  Exec(mysql() ? "UPDATE zhoubao_count SET v = v - 1 WHERE id = (SELECT id FROM zhoubao WHERE xiangmmc = 'p1') % 60"
               : "UPDATE zhoubao_count SET v = v - 1 WHERE id = 0");
  EXPECT_EQ(Handling(mine->Rows(0, 20)), shown);
  // Another page, or the same one with another length, is read.
  EXPECT_EQ(Handling(mine->Rows(0, 2)), (std::vector<std::string>{"p2:", "p1:unseen"}));
}

TEST_P(ReportPageKeptTest, AChangeByAnotherProcessShowsOnTheNextView) {
  auto mine = Store(database());
  auto theirs = Store(other_database());
  const long long first = theirs->Post("them", "a");
  const long long second = theirs->Post("them", "b");
  mine->Refresh();
  ASSERT_EQ(Handling(mine->Rows(0, 20)), (std::vector<std::string>{"b:", "a:"}));

  struct Change {
    const char* what;
    std::function<void()> make;
    std::vector<std::string> shown;
  };
  const std::vector<Change> changes = {
      {"a completion", [&] { theirs->Complete(std::to_string(first), app::TaskCompletion{"them", "fixed"}); },
       {"b:", "a:fixed"}},
      {"a completion again",
       [&] { theirs->Complete(std::to_string(first), app::TaskCompletion{"them", "fixed again"}); },
       {"b:", "a:fixed again"}},
      {"an update by hand", [&] { Exec("UPDATE zhoubao SET chulfs = 'by hand' WHERE id = " + std::to_string(second)); },
       {"b:by hand", "a:fixed again"}},
      // Not in this view (posted after its refresh), but read again all the same.
      {"a post", [&] { theirs->Post("them", "c"); }, {"b:by hand", "a:fixed again"}},
      {"a delete", [&] { Exec("DELETE FROM zhoubao WHERE id = " + std::to_string(first)); }, {"b:by hand"}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.make();
    EXPECT_EQ(Handling(mine->Rows(0, 20)), change.shown);
    EXPECT_EQ(Handling(mine->Rows(0, 20)), change.shown) << "kept as read";
  }
}

TEST_P(ReportPageKeptTest, ARefreshThatShowsNewTasksReadsThePageAgain) {
  auto mine = Store(database());
  auto theirs = Store(other_database());
  mine->Post("me", "a");
  ASSERT_EQ(mine->Rows(0, 20).size(), 1u);
  theirs->Post("them", "b");
  // The stamp is read before each view: the post moved it, and the refresh
  // moves the view's bound; either alone reads the page again.
  mine->Refresh();
  EXPECT_EQ(Handling(mine->Rows(0, 20)), (std::vector<std::string>{"b:", "a:"}));
}

// The page read after a change is made in the kept page's storage: one that
// fails halfway must not leave those part-overwritten rows kept.
TEST_P(ReportPageKeptTest, AReadThatFailsHalfwayLeavesNoPageKept) {
  // Only SQLite lets a word into a flag column, which fails the read at that row.
  if (mysql()) GTEST_SKIP() << "the column type refuses such a value";
  auto mine = Store(database());
  for (int i = 0; i < 3; ++i) mine->Post("me", "p" + std::to_string(i));
  Exec("UPDATE zhoubao SET chulfs = 'old'");
  const std::vector<std::string> shown = {"p2:old", "p1:old", "p0:old"};
  ASSERT_EQ(Handling(mine->Rows(0, 20)), shown);
  const long long stamp = Count("SELECT v FROM zhoubao_count WHERE id = 0");
  // The newer rows are read anew before the oldest fails the read.
  Exec("UPDATE zhoubao SET chulfs = 'new'");
  Exec("UPDATE zhoubao SET sfgd = 'yes' WHERE xiangmmc = 'p0'");
  EXPECT_THROW(mine->Rows(0, 20), db::DatabaseError);
  // Back as it was, the stamp included: a page still kept would be shown as it is.
  Exec("UPDATE zhoubao SET chulfs = 'old', sfgd = 0");
  Exec("UPDATE zhoubao_count SET v = " + std::to_string(stamp) + " WHERE id = 0");
  EXPECT_EQ(Handling(mine->Rows(0, 20)), shown);
}

TEST_P(ReportPageKeptTest, AWriteByAnotherProcessShowsOnTheNextView) {
  auto mine = Store(database());
  const long long id = mine->Post("me", "a");
  ASSERT_EQ(Handling(mine->Rows(0, 20)), (std::vector<std::string>{"a:"}));
  // A process of its own, with its own connections: nothing shared but the database.
  const db::DatabaseOptions options = Options(1);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 1;
    try {
      db::Database theirs(options);
      theirs.Run([&](soci::session& sql) {
        sql << "UPDATE zhoubao SET chulfs = 'from another process' WHERE id = :id", soci::use(id, "id");
      });
      status = 0;
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process did not write";
  EXPECT_EQ(Handling(mine->Rows(0, 20)), (std::vector<std::string>{"a:from another process"}));
  EXPECT_EQ(Handling(mine->Rows(0, 20)), (std::vector<std::string>{"a:from another process"})) << "kept as read";
}

// Views while another connection rewrites every task over and over: each
// view shows one state of the table (every task with the same text), and the
// first view after the last write shows that write, never a page kept from
// before it.
TEST_P(ReportPageKeptTest, AViewRacingWritesShowsOneStateAndThenTheLastWrite) {
  auto mine = Store(database());
  for (int i = 0; i < 20; ++i) mine->Post("me", "p" + std::to_string(i));
  db::Database& theirs = other_database();
  constexpr int kWrites = 200;
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    for (int k = 1; k <= kWrites; ++k) {
      const std::string text = std::to_string(k);
      theirs.RunInTransaction([&](soci::session& sql) { sql << "UPDATE zhoubao SET chulfs = :t", soci::use(text, "t"); });
    }
    writing = false;
  });
  int views = 0;
  int mixed = 0;
  while (writing || views == 0) {
    const std::vector<app::Task> page = mine->Rows(0, 20);
    EXPECT_EQ(page.size(), 20u);
    for (const app::Task& task : page) mixed += task.chulfs != page.front().chulfs ? 1 : 0;
    ++views;
  }
  writer.join();
  EXPECT_EQ(mixed, 0) << "pages of two states, in " << views << " views";
  for (const app::Task& task : mine->Rows(0, 20)) EXPECT_EQ(task.chulfs, std::to_string(kWrites));
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportPageKeptTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
