// The pages over a database that makes them wait, on each backend: a visitor
// who has not logged in costs no query, and an event whose statement is held
// up past the database's timeout answers the error page while the session
// and the pool go on.
#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "app/accounts.h"
#include "db/database.h"
#include "pages/server_controller.h"
#include "tests/db/backend_fixture.h"
#include "tests/web/http_test_client.h"

namespace pages::testing {
namespace {

using web::testing::Browser;
using web::testing::HasElement;
using web::testing::TextOf;

class DatabaseWaitTest : public wr_test::BackendTest {
 protected:
  void TearDown() override {
    if (controller_) {
      controller_->server().Stop();
      thread_.join();
      controller_.reset();
    }
    BackendTest::TearDown();
  }

  // The server over a pool of one connection (so that the connection that
  // failed is the one that must serve next) with short waits.
  void Start() {
    db::DatabaseOptions options = Options(1);
    options.lease_timeout = std::chrono::milliseconds(300);
    options.read_timeout = std::chrono::seconds(1);
    options.sqlite_busy_timeout = std::chrono::seconds(1);
    database_ = std::make_unique<db::Database>(options);
    app::AccountOptions accounts;
    accounts.initial_password = "1";
    accounts.password_cost = app::PasswordCost::kMin;
    web::ServerOptions server;
    server.bind_address = "127.0.0.1";
    server.port = 0;
    server.worker_threads = 4;
    controller_ = std::make_unique<ServerController>(server, database(), accounts);
    port_ = controller_->server().Bind();
    thread_ = std::thread([this] { controller_->server().Run(); });
  }

  std::unique_ptr<Browser> NewBrowser() {
    auto browser = std::make_unique<Browser>(port_);
    browser->Open();
    return browser;
  }

  void LogIn(Browser& browser, const std::string& user) {
    browser.Act("btnreg:click", {{"edt1", user}, {"edt2", "pw"}});
    browser.Act("btn1:click", {{"edt1", user}, {"edt2", "pw"}});
    ASSERT_TRUE(HasElement(browser.page(), "grid1")) << "login of " << user << " failed";
  }

  std::unique_ptr<ServerController> controller_;
  int port_ = 0;
  std::thread thread_;
};

TEST_P(DatabaseWaitTest, AVisitorWhoHasNotLoggedInCostsNoQuery) {
  Start();
  // The pool's only connection is taken: any query would fail the request
  // after the lease timeout.
  std::promise<void> leased;
  std::promise<void> release;
  std::thread holder([&] {
    database().Run([&](soci::session&) {
      leased.set_value();
      release.get_future().wait();
    });
  });
  leased.get_future().wait();
  auto browser = std::make_unique<Browser>(port_);
  httplib::Result first = browser->Open();
  auto second_visitor = NewBrowser();
  release.set_value();
  holder.join();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(TextOf(browser->page(), "btn1"), "登录");
  EXPECT_EQ(TextOf(second_visitor->page(), "btn1"), "登录");

  // The report page shows the table as of its own creation, also when the
  // session began before a task was posted.
  Exec("INSERT INTO zhoubao (sdate, sfabr, xiangmmc) VALUES ('2024-01-01 00:00:00', 'seed', 'posted later')");
  LogIn(*browser, "alice");
  EXPECT_NE(browser->page().find("posted later"), std::string::npos);
}

TEST_P(DatabaseWaitTest, AnEventHeldUpPastTheTimeoutAnswersTheErrorPageAndTheSessionGoesOn) {
  Start();
  Exec("INSERT INTO zhoubao (sdate, sfabr, xiangmmc) VALUES ('2024-01-01 00:00:00', 'seed', 'held')");
  auto browser = NewBrowser();
  LogIn(*browser, "alice");
  browser->Act("grid1:link:5:0:0");  // task 1
  ASSERT_EQ(TextOf(browser->page(), "lbl7"), "alice-1");

  std::unique_ptr<soci::session> holder = HoldTask(1);
  auto completed = std::async(std::launch::async, [&] {
    return browser->Post("btnjieshou:click", {{"edt3", "blocked"}, {"edt2", "4"}, {"cbb1", "0"}});
  });
  const bool in_time = completed.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!in_time) holder.reset();  // so that the test ends
  httplib::Result answer = completed.get();
  ASSERT_TRUE(in_time) << "the held-up event did not give up";
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 500);

  // The lock is still held: reading the table goes on meanwhile.
  httplib::Result next = browser->Open();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
  EXPECT_TRUE(HasElement(browser->page(), "grid1"));
  EXPECT_NE(browser->page().find("held"), std::string::npos);
  holder.reset();

  browser->Act("btnjieshou:click", {{"edt3", "after"}, {"edt2", "4"}, {"cbb1", "0"}});
  EXPECT_EQ(TextOf(browser->page(), "lbl7"), "alice-1");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao WHERE chulfs = 'after'"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao WHERE chulfs = 'blocked'"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseWaitTest, ::testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
}  // namespace pages::testing
