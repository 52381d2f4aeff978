// The hint that a read now waits on nothing, which lets the server serve a
// page view on the thread that read the request.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include <functional>

#include "db/database.h"
#include "tests/db/backend_fixture.h"

namespace {

class ReadsWithoutWaitingTest : public wr_test::BackendTest {};

TEST_P(ReadsWithoutWaitingTest, OnlySqliteInWalModeWithAConnectionFreeNow) {
  if (mysql()) {
    EXPECT_FALSE(database().ReadsWithoutWaiting()) << "every read is a round trip";
    return;
  }
  EXPECT_TRUE(database().ReadsWithoutWaiting());
  // Every connection of the pool leased, one inside the other.
  std::function<void(std::size_t)> lease = [&](std::size_t left) {
    if (left == 0) {
      EXPECT_FALSE(database().ReadsWithoutWaiting());
      return;
    }
    EXPECT_TRUE(database().ReadsWithoutWaiting());
    database().Run([&](soci::session&) { lease(left - 1); });
  };
  lease(database().pool_size());
  EXPECT_TRUE(database().ReadsWithoutWaiting()) << "given back";

  db::DatabaseOptions in_memory;
  in_memory.url = "sqlite::memory:";
  in_memory.pool_size = 1;
  EXPECT_FALSE(db::Database(in_memory).ReadsWithoutWaiting()) << "no WAL: a reader may wait for a writer";
}

INSTANTIATE_TEST_SUITE_P(Backends, ReadsWithoutWaitingTest,
                         testing::Values(db::Backend::kSqlite, db::Backend::kMysql), wr_test::BackendName);

}  // namespace
