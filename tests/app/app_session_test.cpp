#include "app/app_session.h"

#include <gtest/gtest.h>
#include <soci/soci.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "tests/db/backend_fixture.h"

namespace {

class AppSessionTest : public wr_test::BackendTest {};

TEST_P(AppSessionTest, ANewSessionRunsNoQueryUntilItsReportsAreAskedFor) {
  db::DatabaseOptions options = Options(1);
  options.lease_timeout = std::chrono::milliseconds(200);
  database_ = std::make_unique<db::Database>(options);
  Exec("INSERT INTO zhoubao (sfabr) VALUES ('first')");
  app::AccountOptions accounts;
  accounts.password_cost = app::PasswordCost::kMin;

  // The pool's only connection is taken: a query would fail after the lease timeout.
  std::promise<void> leased;
  std::promise<void> release;
  std::thread holder([&] {
    database().Run([&](soci::session&) {
      leased.set_value();
      release.get_future().wait();
    });
  });
  leased.get_future().wait();
  std::optional<app::AppSession> session;
  EXPECT_NO_THROW(session.emplace(database(), accounts, "192.0.2.1"));
  ASSERT_TRUE(session);
  EXPECT_FALSE(session->logged_in());
  EXPECT_FALSE(session->reports_open());
  // The first use needs the database; its failure leaves the store to the next use.
  EXPECT_THROW(session->reports(), db::DatabaseError);
  EXPECT_FALSE(session->reports_open());
  release.set_value();
  holder.join();

  // Opened on first use, with the table as it is then.
  Exec("INSERT INTO zhoubao (sfabr) VALUES ('second')");
  EXPECT_EQ(session->reports().RowCount(), 2u);
  EXPECT_TRUE(session->reports_open());
  // Opened once: later calls keep its view until a refresh.
  Exec("INSERT INTO zhoubao (sfabr) VALUES ('third')");
  EXPECT_EQ(session->reports().RowCount(), 2u);
  session->reports().Refresh();
  EXPECT_EQ(session->reports().RowCount(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Backends, AppSessionTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
