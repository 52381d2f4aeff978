// The guards of the account operations on both backends: the failed-login
// throttle, the bounded hashing pool and the equal cost of unknown names.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include <future>
#include <memory>
#include <thread>
#include <vector>
#include <string>

#include "app/accounts.h"
#include "app/app_session.h"
#include "tests/app/login_guard_helpers.h"
#include "tests/db/backend_fixture.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Gives each test a small hashing pool and a throttle on a clock that the test moves. Sessions
// from NewSession() share both through options_, so failures in one session count for the next.
class LoginGuardTest : public wr_test::BackendTest {
 protected:
  void SetUp() override {
    wr_test::BackendTest::SetUp();
    app::FailurePolicy policy;
    // Five failures are free. The fifth starts a wait of one second, which grows with further
    // failures up to 900 seconds.
    policy.free_attempts = 5;
    policy.first_delay = seconds(1);
    policy.max_delay = seconds(900);
    policy.forget_after = seconds(86400);
    options_.password_cost = app::PasswordCost::kMin;
    // One thread and one queue place: a gate and a single filler job are enough to make the pool
    // busy.
    options_.hasher = std::make_shared<app::PasswordHasher>(std::make_unique<app::HashPool>(1, 1));
    options_.login_throttle = std::make_shared<app::LoginThrottle>(policy, clock_.clock());
  }

  app::AppSession NewSession(const std::string& ip = "192.0.2.7") { return app::AppSession(database(), options_, ip); }

  // Read through options_ on each call, so a test that replaces the hasher gets the new pool.
  app::HashPool& pool() { return options_.hasher->pool(); }

  // Writes the row directly, because reguser() would store a hash instead of the clear text.
  void InsertLegacyAccount(const std::string& user, const std::string& clear) {
    database().Run([&](soci::session& sql) {
      sql << "INSERT INTO xs_user (uname, upass, ulevel, udate) VALUES (:u, :p, '1', '2017-08-15 10:00:00 ')",
          soci::use(user), soci::use(clear);
    });
  }

  wr_test::FakeSteadyClock clock_;
  app::AccountOptions options_;
};

TEST_P(LoginGuardTest, RepeatedFailuresAreRefusedEvenWithTheRightPasswordUntilTheWaitHasPassed) {
  app::AppSession session = NewSession();
  ASSERT_EQ(session.reguser("alice", "right"), 1);
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(session.login("alice", "wrong")) << i;
  // Taken after the five failures, so that any later job would have to come from the refused
  // logins.
  const std::uint64_t jobs = pool().jobs_started();
  EXPECT_THROW(session.login("alice", "right"), app::LoginThrottled);
  EXPECT_THROW(NewSession("198.51.100.1").login("alice", "right"), app::LoginThrottled) << "from another address";
  EXPECT_EQ(pool().jobs_started(), jobs) << "a refused attempt checks no password";
  EXPECT_FALSE(session.logged_in());

  clock_.Advance(seconds(1));
  EXPECT_TRUE(session.login("alice", "right"));
  EXPECT_EQ(session.uname(), "alice");
  // The success cleared the count: five free failures again.
  app::AppSession other = NewSession();
  // Had the old count stayed, the first of these failures would start a new wait and the second
  // login would throw.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(other.login("alice", "wrong")) << i;
  EXPECT_THROW(other.login("alice", "wrong"), app::LoginThrottled);
}

TEST_P(LoginGuardTest, AnAddressThatSpraysNamesIsRefusedForEveryName) {
  app::AppSession sprayer = NewSession("203.0.113.5");
  // Each name fails only once, so no name comes near its limit; the five failures add up on the
  // address alone.
  for (int i = 0; i < 5; ++i) ASSERT_FALSE(sprayer.login("name-" + std::to_string(i), "guess"));
  EXPECT_THROW(sprayer.login("name-5", "guess"), app::LoginThrottled);
  ASSERT_EQ(sprayer.reguser("bob", "pw"), 1) << "registration is not throttled";
  EXPECT_THROW(sprayer.login("bob", "pw"), app::LoginThrottled);
  EXPECT_TRUE(NewSession("198.51.100.2").login("bob", "pw")) << "other addresses go on";
}

TEST_P(LoginGuardTest, KnownAndUnknownNamesCostOneVerificationEach) {
  app::AppSession session = NewSession();
  ASSERT_EQ(session.reguser("carol", "pw"), 1);
  InsertLegacyAccount("dave", "1");
  // The first unknown name costs two jobs, making the dummy and verifying it. Doing that here
  // leaves one job for each case below.
  ASSERT_FALSE(session.login("nobody", "pw"));  // makes the dummy
  struct Case {
    const char* name;
    const char* password;
    bool result;
    int dummies;
  };
  const Case cases[] = {
      {"nobody", "pw", false, 1},  // no account: the dummy is verified
      {"carol", "bad", false, 0},  // the account's own hash
      {"carol", "pw", true, 0},
      {"dave", "2", false, 1},  // clear text: the dummy too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t jobs = pool().jobs_started();
    const std::uint64_t dummies = options_.hasher->dummy_verifications();
    EXPECT_EQ(NewSession().login(c.name, c.password), c.result);
    // One job in each case, whether the name is unknown, hashed or in clear text, so the hashing
    // work does not tell them apart.
    EXPECT_EQ(pool().jobs_started() - jobs, 1u);
    EXPECT_EQ(options_.hasher->dummy_verifications() - dummies, static_cast<std::uint64_t>(c.dummies));
  }
}

TEST_P(LoginGuardTest, AFullPoolAnswersBusyAtOnceAndStoresNothing) {
  app::AppSession session = NewSession();
  ASSERT_EQ(session.reguser("erin", "pw"), 1);
  InsertLegacyAccount("frank", "1");
  {
    wr_test::PoolGate gate;
    gate.Block(pool());
    std::future<void> filler = pool().Post([] {});  // the one queue place is taken
    EXPECT_THROW(session.reguser("gina", "pw"), app::HashPoolBusy);
    // The hash is needed before the row is written, so a refused registration leaves no account
    // and the name can be registered later.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_user WHERE uname = 'gina'"), 0);
    // Ten tries are more than the five free failures, so the later login succeeds only if none of
    // them was counted.
    for (int i = 0; i < 10; ++i) EXPECT_THROW(session.login("erin", "pw"), app::HashPoolBusy) << i;
    // A legacy account's login cannot even check its clear text.
    EXPECT_THROW(NewSession().login("frank", "1"), app::HashPoolBusy);
    EXPECT_FALSE(session.logged_in());
    gate.Open();
    // The filler must have left the queue place before the logins below need it.
    filler.get();
  }
  EXPECT_TRUE(session.login("erin", "pw")) << "busy answers are no failures";
  EXPECT_EQ(session.reguser("gina", "pw"), 1);
  EXPECT_TRUE(NewSession().login("frank", "1"));
  std::string upass;
  database().Run(
      [&](soci::session& sql) { sql << "SELECT upass FROM xs_user WHERE uname = 'frank'", soci::into(upass); });
  // The successful login replaced the clear text with a hash.
  EXPECT_TRUE(app::IsPasswordHash(upass));
}

TEST_P(LoginGuardTest, ALoginWhoseHashWaitsTooLongIsBusyAndCountsNoFailure) {
  // Two hashes at the cheapest cost fit the budget; the wait is short.
  const std::size_t hash = app::PasswordHashMemory(app::PasswordCost::kMin);
  // Set before the session is made, since the session gets its options then. Four threads and
  // eight queue places leave memory as the only limit: two hashes fill the budget, and a third
  // waits 50 ms at most.
  options_.hasher = std::make_shared<app::PasswordHasher>(4, 8, 2 * hash, milliseconds(50));
  app::AppSession session = NewSession();
  // Registering needs a hash too, so it has to come before the budget is held.
  ASSERT_EQ(session.reguser("hana", "pw"), 1);
  {
    // Two jobs of a hash's memory hold the budget, though threads are free.
    std::promise<void> release;
    std::shared_future<void> opened = release.get_future().share();
    std::vector<std::future<void>> held;
    for (int i = 0; i < 2; ++i) held.push_back(pool().Post([opened] { opened.wait(); }, hash));
    while (pool().jobs_started() < 2) std::this_thread::yield();
    // Seven tries pass the five free failures. If busy answers counted, the later ones would throw
    // LoginThrottled instead.
    for (int i = 0; i < 7; ++i) EXPECT_THROW(session.login("hana", "wrong"), app::HashPoolBusy) << i;
    EXPECT_EQ(options_.login_throttle->failures(), 0u);
    // The held jobs wait for this, and their memory must be free again before the last login can
    // hash.
    release.set_value();
    for (auto& job : held) job.get();
  }
  EXPECT_TRUE(session.login("hana", "pw")) << "the busy answers counted as no failures";
}

// Runs every test of the fixture once on SQLite and once on MySQL.
INSTANTIATE_TEST_SUITE_P(Backends, LoginGuardTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
