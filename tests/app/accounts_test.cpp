/*
 * Runs registration, login and the login log against each backend, through AppSession and, for the
 * threaded case, through Accounts directly. The fixture supplies the database, a fixed clock and
 * the cheapest password hash, so that stored times can be compared exactly and many logins stay
 * quick. Tests read the tables with plain SQL where the stored form matters, not just the returned
 * result.
 */
#include "app/accounts.h"

#include <gtest/gtest.h>
#include <soci/soci.h>

#include <atomic>
#include <thread>

#include "app/app_session.h"
#include "app/password_hash.h"
#include "tests/db/backend_fixture.h"

namespace {

// 2024-03-05 07:08:09 local time.
app::TimePoint FixedTime() {
  // tm counts years from 1900 and months from 0, so a month of 2 is March.
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 7;
  local.tm_min = 8;
  local.tm_sec = 9;
  // A negative value lets mktime work out whether daylight saving time applies, so the local time
  // reads the same in any time zone of the test machine.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

class AccountsTest : public wr_test::BackendTest {
 protected:
  // Hides the base class's Options(), which makes database options; a test that needs those must
  // write BackendTest::Options().
  app::AccountOptions Options(std::optional<std::string> initial = std::nullopt) {
    app::AccountOptions options;
    options.initial_password = std::move(initial);
    options.password_cost = app::PasswordCost::kMin;
    options.clock = [] { return FixedTime(); };
    return options;
  }

  // Gives a session of its own over the shared test database, so what one session registers
  // another can log in with.
  app::AppSession NewSession(std::optional<std::string> initial = std::nullopt, std::string ip = "192.0.2.7") {
    return app::AppSession(database(), Options(std::move(initial)), std::move(ip));
  }

  // Reads the column past the account code, to show whether it holds clear text or a hash.
  std::string StoredPassword(const std::string& user) {
    std::string upass;
    database().Run([&](soci::session& sql) {
      sql << "SELECT upass FROM xs_user WHERE uname = :u", soci::into(upass), soci::use(user);
    });
    return upass;
  }

  // Writes the row directly, because Register() would hash the password. The password goes in
  // exactly as given.
  void InsertLegacyAccount(const std::string& user, const std::string& clear, const std::string& level) {
    database().Run([&](soci::session& sql) {
      sql << "INSERT INTO xs_user (uname, upass, ulevel, udate) VALUES (:u, :p, :l, '2017-08-15 10:00:00 ')",
          soci::use(user), soci::use(clear), soci::use(level);
    });
  }
};

TEST_P(AccountsTest, RegisteredAccountLogsInOnlyWithItsPassword) {
  app::AppSession session = NewSession();
  EXPECT_EQ(session.reguser("alice", "pw-1"), 1);
  EXPECT_FALSE(session.logged_in()) << "registering does not log in";

  EXPECT_FALSE(session.login("alice", "pw-2"));
  EXPECT_FALSE(session.login("alice", ""));
  EXPECT_FALSE(session.login("bob", "pw-1"));
  EXPECT_EQ(session.uname(), "") << "a failed login changes nothing";

  EXPECT_TRUE(session.login("alice", "pw-1"));
  EXPECT_EQ(session.uname(), "alice");
  // A newly registered account gets level "2"; nothing in the call asks for it.
  EXPECT_EQ(session.ulevel(), "2");

  EXPECT_FALSE(session.login("alice", "wrong")) << "a later failed login";
  EXPECT_EQ(session.uname(), "alice") << "keeps the user logged in";
}

TEST_P(AccountsTest, StoresAnArgon2idVerifierAndACreationTimeEndingInABlank) {
  app::AppSession session = NewSession();
  ASSERT_EQ(session.reguser("carol", "s3cret"), 1);
  std::string upass, ulevel, udate;
  database().Run([&](soci::session& sql) {
    sql << "SELECT upass, ulevel, udate FROM xs_user WHERE uname = 'carol'", soci::into(upass), soci::into(ulevel),
        soci::into(udate);
  });
  // rfind with position 0 matches only at the very start, so this tests for a prefix.
  EXPECT_EQ(upass.rfind("$argon2id$", 0), 0u) << upass;
  EXPECT_EQ(upass.find("s3cret"), std::string::npos);
  EXPECT_EQ(ulevel, "2");
  // The blank at the end belongs to the stored format here; the login log's time has none.
  EXPECT_EQ(udate, "2024-03-05 07:08:09 ");
}

TEST_P(AccountsTest, DuplicateRegistrationReturnsZeroAndWritesNothing) {
  app::AppSession session = NewSession();
  ASSERT_EQ(session.reguser("dave", "first"), 1);
  std::string verifier = StoredPassword("dave");
  EXPECT_EQ(session.reguser("dave", "second"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_user"), 1);
  // Each hash has its own salt, so an equal verifier shows that the row was not rewritten, not
  // even with the same password.
  EXPECT_EQ(StoredPassword("dave"), verifier);
  EXPECT_TRUE(session.login("dave", "first"));
  EXPECT_FALSE(session.login("dave", "second"));
}

// SQLite compares names exactly. MySQL/MariaDB use the tables' collation
// utf8mb4_unicode_ci: letter case and trailing blanks do not count, so such a
// name logs into the stored account (and cannot be registered again), and the
// session keeps the name as typed.
TEST_P(AccountsTest, NamesDifferingInCaseOrBlanksAtTheEndsAreOneAccountOnBothBackends) {
  // The same results are expected of both backends: the name is stored trimmed, every variant
  // below finds that account, and the session takes the stored spelling.
  app::AppSession session = NewSession();
  ASSERT_EQ(session.reguser(" Erin ", "pw"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_user WHERE uname = 'Erin'"), 1) << "stored trimmed";
  const char* variants[] = {"Erin", "erin", "ERIN", "Erin ", "Erin   ", " Erin", "\xef\xbc\xa5rin"};
  for (const char* name : variants) {
    SCOPED_TRACE(std::string("\"") + name + "\"");
    app::AppSession other = NewSession();
    EXPECT_TRUE(other.login(name, "pw"));
    EXPECT_EQ(other.uname(), "Erin") << "the stored name, not the typed one";
    EXPECT_EQ(NewSession().reguser(name, "pw"), 0);
  }
  // Accents still tell names apart, the same on both.
  EXPECT_EQ(NewSession().reguser("\xc3\x89rin", "pw"), 1);
  // Only "Erin" and the accented name are there; the seven refused registrations in the loop added
  // no row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_user"), 2);
}

TEST_P(AccountsTest, LegacyClearTextPasswordLogsInAndIsReplacedByAHash) {
  // The first "1" is the password, the second the level.
  InsertLegacyAccount("frank", "1", "1");
  app::AppSession session = NewSession();
  EXPECT_FALSE(session.login("frank", "12"));
  EXPECT_FALSE(session.login("frank", ""));
  // Failed attempts must leave the clear text alone; only a successful login replaces it.
  EXPECT_EQ(StoredPassword("frank"), "1");
  EXPECT_TRUE(session.login("frank", "1"));
  EXPECT_EQ(session.ulevel(), "1");
  std::string upgraded = StoredPassword("frank");
  EXPECT_TRUE(app::IsPasswordHash(upgraded)) << upgraded;
  // This login is checked against the new hash, so it shows that the replacement still fits the
  // old password.
  EXPECT_TRUE(NewSession().login("frank", "1"));
  EXPECT_FALSE(NewSession().login("frank", upgraded)) << "the hash itself is no password";
}

TEST_P(AccountsTest, LegacyClearTextComparesLetterCaseExactly) {
  InsertLegacyAccount("gina", "Secret", "3");
  EXPECT_FALSE(NewSession().login("gina", "secret"));
  // Unlike names, passwords are not trimmed: a blank at the end makes another password.
  EXPECT_FALSE(NewSession().login("gina", "Secret "));
  EXPECT_TRUE(NewSession().login("gina", "Secret"));
}

TEST_P(AccountsTest, EmptyPasswordBoxUsesTheInitialPasswordSetting) {
  app::AppSession without = NewSession();
  EXPECT_EQ(without.reguser("henry", ""), 0) << "no initial password set: registration fails";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_user"), 0);

  // With "8" as the initial password, an empty box registers henry with "8", and the login has to
  // type it.
  app::AppSession with = NewSession(std::string("8"));
  EXPECT_EQ(with.reguser("henry", ""), 1);
  EXPECT_TRUE(with.login("henry", "8"));

  EXPECT_EQ(with.reguser("iris", "own"), 1) << "a typed password wins over the initial one";
  EXPECT_FALSE(with.login("iris", "8"));
  EXPECT_TRUE(with.login("iris", "own"));

  app::AppSession empty_setting = NewSession(std::string(""));
  EXPECT_EQ(empty_setting.reguser("jack", ""), 0) << "an empty initial password is none";
}

TEST_P(AccountsTest, LoguserRecordsNameClientAddressAndTime) {
  app::AppSession session = NewSession(std::nullopt, "203.0.113.9");
  ASSERT_EQ(session.reguser("kim ", "pw"), 1);
  ASSERT_TRUE(session.login("kim ", "pw"));
  session.loguser(session.uname());
  session.set_ip("198.51.100.1");
  // The first entry used the session's name and address at login; this one passes the typed name
  // and follows set_ip(), so the log must take the address as it is at each call.
  session.loguser("kim ");
  std::vector<std::string> ips(2), names(2), times(2);
  database().Run([&](soci::session& sql) {
    // Sorted by address as text, "198..." comes before "203...", so the later entry is at index 0.
    sql << "SELECT uname, ip, ontime FROM xs_loginlog ORDER BY ip", soci::into(names), soci::into(ips),
        soci::into(times);
  });
  ASSERT_EQ(ips.size(), 2u);
  EXPECT_EQ(ips[0], "198.51.100.1");
  EXPECT_EQ(ips[1], "203.0.113.9");
  EXPECT_EQ(names[0], "kim ") << "the name as typed, with its blank";
  EXPECT_EQ(times[0], "2024-03-05 07:08:09");
}

TEST_P(AccountsTest, MetacharactersAndMarkupAreStoredVerbatim) {
  const std::string names[] = {"x' OR '1'='1", "a\"; DROP TABLE xs_user; --", "<script>alert(1)</script>",
                               "back\\slash", "50%_off", "用户😀"};
  // Each text serves as name, password and part of the address, so it passes through every bound
  // value. If one were pasted into the SQL, the statement would break or match the wrong row.
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    app::AppSession session = NewSession(std::nullopt, "<b>" + name);
    ASSERT_EQ(session.reguser(name, name), 1);
    EXPECT_FALSE(session.login(name, "' OR '1'='1"));
    ASSERT_TRUE(session.login(name, name));
    session.loguser(name);
    std::string stored_name, ip;
    database().Run([&](soci::session& sql) {
      sql << "SELECT uname, ip FROM xs_loginlog WHERE uname = :u", soci::into(stored_name), soci::into(ip),
          soci::use(name);
    });
    EXPECT_EQ(stored_name, name);
    EXPECT_EQ(ip, "<b>" + name);
  }
  // One row for each of the six names, which also shows that the table outlived the name with DROP
  // TABLE in it.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_user"), 6);
  EXPECT_FALSE(NewSession().login("' OR '1'='1", "' OR '1'='1"));
}

TEST_P(AccountsTest, ConcurrentRegistrationOfOneNameSucceedsOnce) {
  database();  // opened before the threads share it
  std::atomic<int> successes{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      // Every thread has its own Accounts, so no lock inside one object can decide the race; the
      // shared database has to.
      app::Accounts accounts(database(), Options());
      // Register() returns 1 for the winner and 0 for a taken name, so the sum counts the winners.
      successes += accounts.Register("race", "pw" + std::to_string(i));
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(successes.load(), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_user"), 1);
}

TEST_P(AccountsTest, ADatabaseErrorReachesTheCallerAndTheSessionGoesOn) {
  app::AppSession session = NewSession();
  ASSERT_EQ(session.reguser("lena", "pw"), 1);
  Exec("DROP TABLE xs_loginlog");
  EXPECT_THROW(session.loguser("lena"), db::DatabaseError);
  // Login does not touch the log table, so it works while that table is gone.
  EXPECT_TRUE(session.login("lena", "pw"));
  Exec(mysql() ? "CREATE TABLE xs_loginlog (uname VARCHAR(255), ip VARCHAR(64), ontime VARCHAR(32))"
               : "CREATE TABLE xs_loginlog (uname TEXT, ip TEXT, ontime TEXT)");
  EXPECT_NO_THROW(session.loguser("lena"));
}

TEST_P(AccountsTest, ManySessionsShareAFewConnections) {
  // Replaces the fixture's database with one whose pool has two connections. If a session held on
  // to a connection between calls, the thousand sessions below would soon find none free.
  database_ = std::make_unique<db::Database>(BackendTest::Options(2));
  std::vector<std::unique_ptr<app::AppSession>> sessions;
  for (int i = 0; i < 1000; ++i) sessions.push_back(std::make_unique<app::AppSession>(database(), Options(), "ip"));
  ASSERT_EQ(sessions[0]->reguser("many", "pw"), 1);
  for (auto& session : sessions) ASSERT_TRUE(session->login("many", "pw"));
}

// Runs each TEST_P above once per backend, with the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, AccountsTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
