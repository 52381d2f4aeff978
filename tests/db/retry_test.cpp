/*
 * Checks how failed database work is repeated: a conflict is tried again up to a bound with
 * growing pauses, while another error reaches the caller after one attempt. The RetryOnConflict
 * tests throw from plain lambdas, so no database takes part and the call count shows how often the
 * loop ran. The later tests run RunInTransactionRetrying on each backend, where the rows left in
 * the table also show what was rolled back.
 */
#include "db/retry.h"

#include <gtest/gtest.h>
#include <soci/mysql/soci-mysql.h>
#include <soci/soci.h>

#include <chrono>
#include <stdexcept>

#include "db/database.h"
#include "db/database_error.h"
#include "tests/db/backend_fixture.h"

namespace {

using wr_test::BackendTest;

// What the MySQL driver throws when the server aborts a transaction for a
// conflict (a deadlock, or a cluster node's failed certification).
soci::mysql_soci_error Deadlock() {
  return soci::mysql_soci_error("Deadlock found when trying to get lock; try restarting transaction", 1213);
}

TEST(RetryOnConflict, RepeatsOnlyConflictsAndOnlyAsOftenAsAllowed) {
  struct Case {
    int conflicts;     // how many attempts fail before one succeeds
    int attempts;      // the policy's bound
    int expect_calls;  // attempts made
    bool expect_throw;
  };
  // With {2, 3, 3, false}, calls 1 and 2 throw and call 3 succeeds within the bound; with {3, 3,
  // 3, true}, call 3 throws as well and its conflict reaches the caller.
  const Case cases[] = {
      {0, 3, 1, false}, {1, 3, 2, false}, {2, 3, 3, false}, {3, 3, 3, true},
      {10, 3, 3, true}, {5, 1, 1, true},  {1, 0, 1, true},  // a bound below 1 still makes one attempt
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.conflicts << " conflicts, " << c.attempts << " attempts");
    int calls = 0;
    auto attempt = [&] {
      // Counted before the throw, so failed attempts are included in the total.
      if (++calls <= c.conflicts) throw db::DatabaseConflict("Database error: Deadlock found");
    };
    const db::RetryPolicy policy{c.attempts, std::chrono::milliseconds(1)};
    if (c.expect_throw) {
      EXPECT_THROW(db::RetryOnConflict(policy, attempt), db::DatabaseConflict);
    } else {
      EXPECT_NO_THROW(db::RetryOnConflict(policy, attempt));
    }
    EXPECT_EQ(calls, c.expect_calls);
  }
}

TEST(RetryOnConflict, OtherFailuresPassAtOnce) {
  int calls = 0;
  // The bound of 5 leaves room for repeats, so a single call shows that the kind of error ended
  // the loop, not the bound.
  EXPECT_THROW(db::RetryOnConflict({5, std::chrono::milliseconds(1)},
                                   [&] {
                                     ++calls;
                                     throw db::DatabaseError("Database error: Duplicate entry");
                                   }),
               db::DatabaseError);
  EXPECT_EQ(calls, 1);
  calls = 0;
  EXPECT_THROW(db::RetryOnConflict({5, std::chrono::milliseconds(1)},
                                   [&] {
                                     ++calls;
                                     throw std::logic_error("not the database's");
                                   }),
               std::logic_error);
  EXPECT_EQ(calls, 1);
}

TEST(RetryOnConflict, PausesGrowBetweenAttempts) {
  int calls = 0;
  std::chrono::steady_clock::time_point times[3];
  EXPECT_THROW(db::RetryOnConflict({3, std::chrono::milliseconds(20)},
                                   [&] {
                                     // One slot per attempt: the array's size must keep up with
                                     // the policy's bound of 3.
                                     times[calls++] = std::chrono::steady_clock::now();
                                     throw db::DatabaseConflict("Database error: Deadlock found");
                                   }),
               db::DatabaseConflict);
  ASSERT_EQ(calls, 3);
  // Lower bounds only: a loaded machine may sleep longer, never shorter.
  EXPECT_GE(times[1] - times[0], std::chrono::milliseconds(20));
  // The second pause is at least double the first: 20 ms, then 40 ms.
  EXPECT_GE(times[2] - times[1], std::chrono::milliseconds(40));
}

class RetryingTransactionTest : public BackendTest {};

// The whole path: the driver's error 1213 becomes DatabaseConflict, each
// aborted attempt is rolled back, and only the last one's write is kept.
TEST_P(RetryingTransactionTest, AnAbortedAttemptLeavesNothingAndTheNextOneCommits) {
  struct Case {
    int conflicts;
    long long expect_rows;
    bool expect_conflict;
  };
  // With 2 conflicts, two inserts are rolled back and the third is committed, leaving 1 row; with
  // 3, every allowed attempt is rolled back, leaving 0.
  const Case cases[] = {{0, 1, false}, {2, 1, false}, {3, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.conflicts << " conflicts");
    Exec("DELETE FROM zhoubao");
    int calls = 0;
    auto post = [&](soci::session& sql) {
      ++calls;
      sql << "INSERT INTO zhoubao (sfabr, xiangmmc) VALUES ('poster', 'retried')";
      // Thrown after the insert, so each aborted attempt has a row to roll back; throwing it here
      // gives SQLite the same conflict as MySQL.
      if (calls <= c.conflicts) throw Deadlock();
    };
    const db::RetryPolicy policy{3, std::chrono::milliseconds(1)};
    if (c.expect_conflict) {
      try {
        database().RunInTransactionRetrying(post, policy);
        ADD_FAILURE() << "no conflict";
      } catch (const db::DatabaseConflict& error) {
        EXPECT_NE(std::string(error.what()).find("Deadlock found"), std::string::npos) << error.what();
      }
    } else {
      database().RunInTransactionRetrying(post, policy);
    }
    // The first success ends the loop, and the bound caps it: 0 conflicts give 1 call, 2 give 3,
    // and 3 give min(4, 3) = 3.
    EXPECT_EQ(calls, std::min(c.conflicts + 1, 3));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao WHERE xiangmmc = 'retried'"), c.expect_rows);
  }
}

TEST_P(RetryingTransactionTest, AnotherErrorIsNotRepeated) {
  int calls = 0;
  EXPECT_THROW(database().RunInTransactionRetrying([&](soci::session& sql) {
    ++calls;
    sql << "INSERT INTO no_such_table (x) VALUES (1)";
  }),
               db::DatabaseError);
  EXPECT_EQ(calls, 1);
  // And the pool serves on.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, RetryingTransactionTest,
                         testing::Values(db::Backend::kSqlite, db::Backend::kMysql), wr_test::BackendName);

}  // namespace
