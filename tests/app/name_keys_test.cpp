// One name, one account, on both backends: look-alike spellings of a name
// reach its account or are refused, and the accounts of a table made by an
// earlier version get their keys, colliding ones keeping their exact names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <soci/soci.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

#include "app/accounts.h"
#include "app/app_session.h"
#include "tests/app/look_alike_names.h"
#include "tests/db/backend_fixture.h"

namespace {

using ::testing::HasSubstr;

class NameKeysTest : public wr_test::BackendTest {
 protected:
  app::AccountOptions Accounts() {
    app::AccountOptions options;
    options.password_cost = app::PasswordCost::kMin;
    return options;
  }
  app::AppSession NewSession() { return app::AppSession(database(), Accounts(), "192.0.2.7"); }

  // Replaces xs_user by a table of an earlier version holding `rows`.
  void UseEarlierTable(const std::string& rows) {
    database_.reset();
    const char* legacy = mysql() ? "CREATE TABLE xs_user (id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, "
                                   "uname VARCHAR(255) NOT NULL, upass VARCHAR(255) NOT NULL, ulevel VARCHAR(32), "
                                   "udate VARCHAR(32), UNIQUE KEY xs_user_uname (uname)) "
                                   "DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci"
                                 : "CREATE TABLE xs_user (uname TEXT NOT NULL UNIQUE, upass TEXT NOT NULL, "
                                   "ulevel TEXT, udate TEXT)";
    RunBare({"DROP TABLE IF EXISTS xs_user", legacy, "INSERT INTO xs_user (uname, upass, ulevel, udate) VALUES " + rows});
  }
  // Statements on a connection that makes no tables (the test's own).
  void RunBare(std::initializer_list<std::string> statements) {
    if (mysql()) {
      lock_->Run([&](soci::session& sql) {
        for (const std::string& statement : statements) sql << statement;
      });
      return;
    }
    soci::session sql(*soci::factory_sqlite3(), url_.substr(std::string("sqlite:").size()));
    for (const std::string& statement : statements) sql << statement;
  }
  void TearDown() override {
    // The next test finds the current table.
    if (mysql() && lock_) {
      database_.reset();
      lock_->Run([](soci::session& sql) { sql << "DROP TABLE IF EXISTS xs_user"; });
      db::Database restored(Options(1));
    }
    wr_test::BackendTest::TearDown();
  }
};

TEST_P(NameKeysTest, LookAlikesOfANameReachItsAccountOrAreRefused) {
  ASSERT_EQ(NewSession().reguser("alice", "pw"), 1);
  for (const wr_test::LookAlike& c : wr_test::kLookAlikes) {
    SCOPED_TRACE(c.what);
    app::AppSession session = NewSession();
    if (c.refused) {
      EXPECT_THROW(session.reguser(c.typed, "pw"), app::InvalidUserName);
      // A login by such a spelling reaches alice's own account or none.
      if (session.login(c.typed, "pw")) EXPECT_EQ(session.uname(), "alice");
      continue;
    }
    EXPECT_EQ(session.reguser(c.typed, "other"), 0);
    ASSERT_TRUE(session.login(c.typed, "pw"));
    EXPECT_EQ(session.uname(), "alice");
    EXPECT_EQ(session.account_key(), "alice");
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_user"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_user WHERE uname_key = 'alice'"), 1);
}

TEST_P(NameKeysTest, TheKeyIsUniqueInTheDatabaseItself) {
  ASSERT_EQ(NewSession().reguser("Bob", "pw"), 1);
  EXPECT_ANY_THROW(Exec("INSERT INTO xs_user (uname, upass, uname_key) VALUES ('BOB', 'x', 'bob')"));
  // Accounts without a key do not clash with each other.
  Exec("INSERT INTO xs_user (uname, upass) VALUES ('k1', 'x')");
  Exec("INSERT INTO xs_user (uname, upass) VALUES ('k2', 'x')");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_user WHERE uname_key IS NULL"), 2);
}

TEST_P(NameKeysTest, AnEarlierTablesAccountsGetKeysAndCollidingOnesLogInByTheirExactName) {
  // "🄰lice" is "Alice" once normalised: an earlier version stored both.
  const std::string squared_a = "\xf0\x9f\x84\xb0lice";
  UseEarlierTable("('alice', '1', '2', 'd'), ('" + squared_a + "', '2', '2', 'd'), ('Bob', '3', '1', 'd')");
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
  spdlog::default_logger()->sinks().push_back(sink);
  app::PrepareNameKeys(database());
  spdlog::default_logger()->sinks().pop_back();
  std::string log;
  for (const std::string& line : sink->last_formatted()) log += line;
  EXPECT_THAT(log, HasSubstr("\"alice\""));
  EXPECT_THAT(log, HasSubstr(squared_a));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("Bob")));

  EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_user WHERE uname_key = 'bob'"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_user WHERE uname_key IS NULL"), 2);
  struct Case {
    std::string typed;
    std::string password;
    bool logs_in;
    std::string as;
  };
  for (const Case& c : {Case{"alice", "1", true, "alice"}, Case{squared_a, "2", true, squared_a},
                        Case{"ALICE", "1", false, ""}, Case{"BOB", "3", true, "Bob"}, Case{" bob", "3", true, "Bob"}}) {
    SCOPED_TRACE(c.typed);
    app::AppSession session = NewSession();
    EXPECT_EQ(session.login(c.typed, c.password), c.logs_in);
    EXPECT_EQ(session.uname(), c.as);
  }
  // The colliding name stays taken in every spelling.
  EXPECT_EQ(NewSession().reguser("ALICE", "pw"), 0);
  EXPECT_EQ(NewSession().reguser("carol", "pw"), 1);
  // A second start changes nothing and lists them again.
  app::PrepareNameKeys(database());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_user WHERE uname_key IS NULL"), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, NameKeysTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
