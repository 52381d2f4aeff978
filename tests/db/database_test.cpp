#include "db/database.h"

#include <gtest/gtest.h>
#include <soci/soci.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "tests/db/backend_fixture.h"

namespace {

using wr_test::BackendTest;

// Adds nothing to the fixture; it gives these cases a suite name for the instantiation at the end.
class DatabaseTest : public BackendTest {};

TEST_P(DatabaseTest, CreatesTheThreeTablesWithTheirColumns) {
  const char* queries[] = {
      "SELECT uname, upass, ulevel, udate FROM xs_user",
      "SELECT uname, ip, ontime FROM xs_loginlog",
      "SELECT id, sdate, sfabr, xiangmmc, jiesr, chulfs, houxjh, haos, wentigl, sfgd, sfwc FROM zhoubao",
  };
  for (const char* query : queries) {
    SCOPED_TRACE(query);
    EXPECT_NO_THROW(database().Run([&](soci::session& sql) {
      // Naming the columns makes a missing one an error, which select * would not. The rows are
      // read inside the callback because the session is only leased for its duration.
      soci::rowset<soci::row> rows = (sql.prepare << query);
      EXPECT_EQ(rows.begin(), rows.end());
    }));
  }
}

TEST_P(DatabaseTest, LeavesExistingTablesAndRowsAlone) {
  Exec("INSERT INTO xs_loginlog (uname, ip, ontime) VALUES ('kept', '1.2.3.4', 'now')");
  // Closes the first pool, so that the next line opens a database that already has its tables and
  // a row.
  database_.reset();
  db::Database reopened(Options());
  long long n = 0;
  reopened.Run([&](soci::session& sql) { sql << "SELECT COUNT(*) FROM xs_loginlog WHERE uname = 'kept'", soci::into(n); });
  EXPECT_EQ(n, 1);
}

TEST_P(DatabaseTest, RoundTripsTextVerbatimThroughBoundValues) {
  const std::string texts[] = {
      "x' OR '1'='1", "\"; DROP TABLE xs_user; --", "<script>alert('x')</script>", "back\\slash",
      "percent % and _ underscore", "  blanks around  ", "中文项目 😀", std::string("nul\0inside", 10),
  };
  for (const std::string& text : texts) {
    if (text.find('\0') != std::string::npos) continue;  // neither backend keeps NUL in a text column as such
    SCOPED_TRACE(text);
    std::string back;
    database().Run([&](soci::session& sql) {
      // Leaves one row at a time in the table, so the search by ip below can only find the current
      // text.
      sql << "DELETE FROM xs_loginlog";
      sql << "INSERT INTO xs_loginlog (uname, ip, ontime) VALUES (:a, :b, :c)", soci::use(text), soci::use(text),
          soci::use(text);
      sql << "SELECT uname FROM xs_loginlog WHERE ip = :b", soci::into(back), soci::use(text);
    });
    EXPECT_EQ(back, text);
  }
  // Count would throw if the table were gone, so this also shows that the DROP TABLE text was
  // stored as data and not run.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_user"), 0);
}

TEST_P(DatabaseTest, AnErrorIsClearCarriesNoBoundValueAndLeavesThePoolUsable) {
  database_ = std::make_unique<db::Database>(Options(1));  // one connection: the failed one must be reused
  const std::string secret = "very-secret-password";
  try {
    database().Run([&](soci::session& sql) {
      // The missing table makes the statement fail while a value is bound. SOCI can add bound
      // values to its error text, so the secret could end up in the message.
      sql << "SELECT upass FROM no_such_table WHERE upass = :p", soci::use(secret);
    });
    FAIL() << "no error";
  } catch (const db::DatabaseError& error) {
    std::string message = error.what();
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(message.rfind("Database error: ", 0), 0u) << message;
    EXPECT_NE(message.find("no_such_table"), std::string::npos) << message;
    EXPECT_EQ(message.find(secret), std::string::npos) << message;
  }
  // Needs the single connection back: had the failed operation kept it, this would wait out the
  // lease timeout and throw.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao"), 0);
}

TEST_P(DatabaseTest, TransactionCommitsOrRollsBackAsAWhole) {
  database_ = std::make_unique<db::Database>(Options(1));
  database().RunInTransaction([](soci::session& sql) { sql << "INSERT INTO zhoubao (sfabr) VALUES ('kept')"; });
  // The insert succeeds before the second statement fails, so only a rollback can take the row
  // away again.
  EXPECT_THROW(database().RunInTransaction([](soci::session& sql) {
    sql << "INSERT INTO zhoubao (sfabr) VALUES ('lost by a database error')";
    sql << "SELECT nothing FROM no_such_table";
  }),
               db::DatabaseError);
  // An exception that has nothing to do with the database must also roll back, and still reach the
  // caller.
  EXPECT_THROW(database().RunInTransaction([](soci::session& sql) {
    sql << "INSERT INTO zhoubao (sfabr) VALUES ('lost by another error')";
    throw std::runtime_error("not a database error");
  }),
               std::runtime_error);
  // Runs on the same connection, which would see the rows of a transaction left open. A count of 1
  // therefore means both failed inserts were really undone.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao WHERE sfabr = 'kept'"), 1);
}

TEST_P(DatabaseTest, AnExhaustedPoolFailsAfterTheLeaseTimeoutInsteadOfHanging) {
  db::DatabaseOptions options = Options(1);
  options.lease_timeout = std::chrono::milliseconds(200);
  database_ = std::make_unique<db::Database>(options);
  std::promise<void> leased;
  std::promise<void> release;
  std::thread holder([&] {
    database().Run([&](soci::session&) {
      leased.set_value();
      release.get_future().wait();
    });
  });
  leased.get_future().wait();
  try {
    database().Run([](soci::session&) {});
    ADD_FAILURE() << "leased a connection that was taken";
  } catch (const db::DatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("no database connection became free"), std::string::npos);
  }
  release.set_value();
  holder.join();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao"), 0);
  // For the metrics: the holder's lease, the refused one, the count's.
  const db::DatabaseStatistics& statistics = database().statistics();
  EXPECT_EQ(statistics.leases.load(), 3u);
  EXPECT_EQ(statistics.lease_waits.load(), 1u);
  EXPECT_EQ(statistics.lease_timeouts.load(), 1u);
  EXPECT_EQ(statistics.retries.load(), 0u);
}

TEST_P(DatabaseTest, ARetriedTransactionIsCountedOncePerRepeat) {
  database_ = std::make_unique<db::Database>(Options(1));
  int calls = 0;
  database().RunInTransactionRetrying([&](soci::session&) {
    if (++calls < 3) throw db::DatabaseConflict("Database error: Deadlock found");
  });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(database().statistics().retries.load(), 2u);
  EXPECT_EQ(database().statistics().leases.load(), 3u);
}

TEST_P(DatabaseTest, ManyThreadsShareASmallPool) {
  // Assigned before the threads start, so that database() only reads the pointer in them and does
  // not open the pool from several at once.
  database_ = std::make_unique<db::Database>(Options(2));
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 6; ++t) {
    // Takes t by value because the loop changes it while threads run. What is taken by reference
    // lives until the joins below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        try {
          std::string who = "t" + std::to_string(t);
          database().Run([&](soci::session& sql) {
            sql << "INSERT INTO zhoubao (sfabr) VALUES (:s)", soci::use(who);
          });
        } catch (const std::exception&) {
          // An exception leaving a thread's function would end the program, so it is counted here
          // and judged after the joins.
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // Six threads with ten inserts each make 60 rows, so no insert was lost or made twice.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao"), 60);
}

TEST_P(DatabaseTest, SeveralProgramsOpeningOneDatabaseAtOnceAllSucceed) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      try {
        // Each thread opens a database of its own, so the four openings, table set-up included,
        // overlap on one URL.
        db::Database opened(Options(2));
        opened.Run([](soci::session& sql) { sql << "INSERT INTO xs_loginlog (uname) VALUES ('x')"; });
      } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
        ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM xs_loginlog"), 4);
}

TEST_P(DatabaseTest, ALostConnectionFailsOneOperationThenReconnects) {
  if (!mysql()) GTEST_SKIP() << "an SQLite connection cannot be lost";
  database_ = std::make_unique<db::Database>(Options(1));
  long long id = 0;
  database().Run([&](soci::session& sql) { sql << "SELECT CONNECTION_ID()", soci::into(id); });
  // The kill comes from the fixture's separate connection. The pool has just one, so the id read
  // above is the connection the next operation gets.
  lock_->Run([&](soci::session& sql) { sql << "KILL CONNECTION :id", soci::use(id); });
  // The first operation may or may not notice the loss; either way the one
  // after it works on a fresh connection.
  try {
    Count("SELECT COUNT(*) FROM zhoubao");
  } catch (const db::DatabaseError&) {
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao"), 0);
  long long new_id = 0;
  database().Run([&](soci::session& sql) { sql << "SELECT CONNECTION_ID()", soci::into(new_id); });
  // The server gives each connection its own id, so a different one proves that the pool really
  // reconnected.
  EXPECT_NE(new_id, id);
}

// Runs `operation` on a helper thread and gives the message of the
// DatabaseError it ends with ("" when it succeeds), or nothing when it is
// still running after `bound`. `release` runs in every case before the
// result is taken, so a blocked operation cannot hold the test up.
std::optional<std::string> ErrorWithin(std::chrono::seconds bound, const std::function<void()>& operation,
                                       const std::function<void()>& release) {
  // The async policy forces a thread of its own; a deferred call would not start until get(). The
  // captured references stay valid because get() below waits for the thread to end. Exceptions
  // other than DatabaseError are thrown again by get().
  auto done = std::async(std::launch::async, [&]() -> std::string {
    try {
      operation();
    } catch (const db::DatabaseError& error) {
      return error.what();
    }
    return "";
  });
  // Measured before release runs, so an operation that ends only because of the release still
  // counts as too late.
  const bool in_time = done.wait_for(bound) == std::future_status::ready;
  release();
  std::string message = done.get();
  if (!in_time) return std::nullopt;
  return message;
}

TEST_P(DatabaseTest, AStatementBlockedByALockFailsAfterItsTimeoutAndThePoolRecovers) {
  db::DatabaseOptions options = Options(1);  // one connection: the one that timed out must serve again
  // Each backend has its own limit for a blocked statement: the read timeout on MySQL, the busy
  // timeout on SQLite. Setting both to 1 s lets one body serve the two.
  options.read_timeout = std::chrono::seconds(1);
  options.sqlite_busy_timeout = std::chrono::seconds(1);
  database_ = std::make_unique<db::Database>(options);
  // The first row of an empty table, hence the id 1 used below. TRUNCATE also restarts MySQL's
  // numbering.
  Exec("INSERT INTO zhoubao (sfabr, jiesr, chulfs) VALUES ('poster', 'nobody', 'none')");
  const std::string expected = mysql() ? "Database error: the database did not answer within 1 s"
                                       : "Database error: the database stayed locked by another connection for more "
                                         "than 1 s";
  // Both kinds of operation: a statement on its own and one in a transaction.
  for (bool transaction : {false, true}) {
    SCOPED_TRACE(transaction ? "in a transaction" : "on its own");
    std::unique_ptr<soci::session> holder = HoldTask(1);
    const std::optional<std::string> message = ErrorWithin(
        std::chrono::seconds(30),
        [&] {
          auto update = [](soci::session& sql) { sql << "UPDATE zhoubao SET chulfs = 'blocked' WHERE id = 1"; };
          transaction ? database().RunInTransaction(update) : database().Run(update);
        },
        [&] {});
    ASSERT_TRUE(message) << "the blocked statement did not give up";
    EXPECT_EQ(*message, expected);

    // The same single connection serves again while the lock is still held...
    EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao"), 1);
    // Closing the session ends its open transaction and with it the lock.
    holder.reset();
    // ...and once it is freed, the statement given up on has not been made
    // behind the caller's back (MySQL: the server would run it then).
    database().RunInTransaction([](soci::session& sql) { sql << "UPDATE zhoubao SET jiesr = 'after' WHERE id = 1"; });
    EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao WHERE jiesr = 'after'"), 1);
    // The update above leaves chulfs alone, so a late run of the blocked statement would still
    // show here.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM zhoubao WHERE chulfs = 'blocked'"), 0);
    // Puts the row back, so that the second round starts from the same values as the first.
    Exec("UPDATE zhoubao SET jiesr = 'nobody', chulfs = 'none' WHERE id = 1");
  }
}

TEST_P(DatabaseTest, AnUnreachableServerFailsWithinTheConnectTimeout) {
  if (!mysql()) GTEST_SKIP() << "an SQLite file has no server to reach";
  // A listening socket that never answers: the handshake waits for the server's greeting.
  db::DatabaseOptions options = Options(1);
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The port stays 0, which makes the system pick a free one. getsockname then writes it back into
  // address, in network byte order, hence the ntohs below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The kernel completes connections to a listening socket without accept(), so the client does
  // connect and then gets no greeting.
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  options.url = "mysql://app@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/silent";
  options.connect_timeout = std::chrono::seconds(1);
  options.read_timeout = std::chrono::seconds(1);
  const std::optional<std::string> message = ErrorWithin(
      std::chrono::seconds(60), [&] { db::Database silent(options); }, [] {});
  ::close(listener);
  ASSERT_TRUE(message) << "opening did not give up";
  // The prefix ends at the colon because the port differs from run to run.
  EXPECT_EQ(message->rfind("Cannot open the database mysql://app@127.0.0.1:", 0), 0u) << *message;
}

TEST_P(DatabaseTest, OpeningFailsClearlyWithoutShowingThePassword) {
  db::DatabaseOptions options = Options(1);
  if (mysql()) {
    // Quotes, a backslash, blanks and an equals sign would each upset a connection string of
    // key=value pairs if they were not escaped.
    options.password = "wrong 'pass\\word\" x=y";
  } else {
    // SQLite creates a missing file but not a missing folder, so this open must fail.
    options.url = "sqlite:" + (dir_ / "no-such-folder" / "x.sqlite").string();
  }
  try {
    db::Database broken(options);
    FAIL() << "opened";
  } catch (const db::DatabaseError& error) {
    std::string message = error.what();
    EXPECT_EQ(message.rfind("Cannot open the database ", 0), 0u) << message;
    EXPECT_EQ(message.find("pass\\word"), std::string::npos) << message;
    // A password with quotes and blanks reaches the server as it is.
    EXPECT_EQ(message.find("Malformed"), std::string::npos) << message;
    if (mysql()) {
      // This answer comes from the server, so the connection options were understood and only the
      // login was refused.
      EXPECT_NE(message.find("Access denied"), std::string::npos) << message;
    }
  }
}

// Without this the TEST_P cases would not run. The names end in /Sqlite or /Mysql, so a filter
// such as *Sqlite picks one backend.
INSTANTIATE_TEST_SUITE_P(Backends, DatabaseTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
