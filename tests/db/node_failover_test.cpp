// A MySQL address naming several nodes, against the one test server: the
// other "nodes" are loopback ports where nothing listens, so a connection
// to them is refused at once, or a forwarder to the test server that leaves
// and comes back. The cluster itself (a node leaving the primary component,
// rejoining) is driven by tests/cluster/run.sh.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "db/database.h"
#include "tests/db/backend_fixture.h"
#include "tests/db/tcp_forwarder_fixture.h"

namespace {

using wr_test::BackendTest;

// A loopback port where nothing listens (taken from the system, then freed).
int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class NodeFailoverTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (!mysql()) GTEST_SKIP() << "an SQLite file has no nodes";
  }

  // The test server's address with its host:port part replaced by `nodes`,
  // where "SERVER" stands for the test server's own host:port.
  std::string UrlWithNodes(const std::string& nodes) const {
    const std::size_t at = url_.find('@');
    const std::size_t slash = url_.find('/', at);
    const std::string server = url_.substr(at + 1, slash - at - 1);
    std::string list = nodes;
    for (std::size_t p; (p = list.find("SERVER")) != std::string::npos;) list.replace(p, 6, server);
    return url_.substr(0, at + 1) + list + url_.substr(slash);
  }

  db::DatabaseOptions NodeOptions(const std::string& nodes, std::size_t pool_size) const {
    db::DatabaseOptions options = Options(pool_size);
    options.url = UrlWithNodes(nodes);
    return options;
  }

  // The test server's port.
  int ServerPort() const {
    const std::size_t at = url_.find('@');
    const std::size_t colon = url_.find(':', at);
    return std::stoi(url_.substr(colon + 1, url_.find('/', at) - colon - 1));
  }

  // Leases every connection of the pool at once and runs a statement on each.
  static void UseEveryConnection(const db::Database& database, std::size_t count) {
    if (count == 0) return;
    database.Run([&](soci::session& sql) {
      sql << "SELECT 1";
      UseEveryConnection(database, count - 1);
    });
  }

  static long long ConnectionId(const db::Database& database) {
    long long id = 0;
    database.Run([&](soci::session& sql) { sql << "SELECT CONNECTION_ID()", soci::into(id); });
    return id;
  }
};

TEST_P(NodeFailoverTest, EveryConnectionGoesToTheFirstNodeThatAnswers) {
  const std::string dead = "127.0.0.1:" + std::to_string(ClosedPort());
  for (const std::string nodes : {dead + ",SERVER", dead + "," + dead + ",SERVER", "SERVER," + dead}) {
    SCOPED_TRACE(nodes);
    db::Database database(NodeOptions(nodes, 3));
    for (int i = 0; i < 6; ++i) {  // each pooled connection in turn
      database.Run([](soci::session& sql) {
        long long n = -1;
        sql << "SELECT COUNT(*) FROM zhoubao", soci::into(n);
        EXPECT_EQ(n, 0);
      });
    }
  }
}

TEST_P(NodeFailoverTest, OpeningFailsWhenNoNodeAnswersAndNamesEveryNode) {
  const std::string a = "127.0.0.1:" + std::to_string(ClosedPort());
  const std::string b = "127.0.0.1:" + std::to_string(ClosedPort());
  db::DatabaseOptions options = NodeOptions(a + "," + b, 1);
  options.password = "very-secret";
  try {
    db::Database database(options);
    FAIL() << "opened";
  } catch (const db::DatabaseError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("Cannot open the database mysql://", 0), 0u) << message;
    EXPECT_NE(message.find(a + "," + b + "/"), std::string::npos) << message;
    EXPECT_EQ(message.find("very-secret"), std::string::npos) << message;
  }
}

// The node of a connection fails: the connection is opened on the next node
// in the address's order; past the last one it comes round to the first.
TEST_P(NodeFailoverTest, AConnectionWhoseNodeFailsIsReopenedOnTheNextNodeThatAnswers) {
  const std::string dead = "127.0.0.1:" + std::to_string(ClosedPort());
  db::Database database(NodeOptions("SERVER," + dead, 1));
  const long long first = ConnectionId(database);
  lock_->Run([&](soci::session& sql) { sql << "KILL CONNECTION :id", soci::use(first); });
  // The operation under way when the node fails may fail; the next ones work.
  try {
    ConnectionId(database);
  } catch (const db::DatabaseError&) {
  }
  const long long second = ConnectionId(database);
  EXPECT_NE(second, first);
  EXPECT_EQ(ConnectionId(database), second) << "the new connection is kept";
}

// One connection's failure makes the pool check its other connections to
// that node before their next use, so they move without failing a request.
TEST_P(NodeFailoverTest, TheOtherConnectionsToAFailedNodeAreCheckedBeforeUse) {
  const std::string dead = "127.0.0.1:" + std::to_string(ClosedPort());
  db::DatabaseOptions options = NodeOptions("SERVER," + dead, 2);
  db::Database database(options);
  // Both connections' ids, each leased while the other is held.
  long long ids[2] = {0, 0};
  database.Run([&](soci::session& sql) {
    sql << "SELECT CONNECTION_ID()", soci::into(ids[0]);
    database.Run([&](soci::session& inner) { inner << "SELECT CONNECTION_ID()", soci::into(ids[1]); });
  });
  ASSERT_NE(ids[0], ids[1]);
  for (long long id : ids) lock_->Run([&](soci::session& sql) { sql << "KILL CONNECTION :id", soci::use(id); });
  // One operation notices; every later one works on whichever connection.
  int failures = 0;
  for (int i = 0; i < 6; ++i) {
    try {
      database.Run([&](soci::session& sql) {
        sql << "SELECT CONNECTION_ID()", soci::into(ids[0]);
        database.Run([&](soci::session& inner) { inner << "SELECT CONNECTION_ID()", soci::into(ids[1]); });
      });
    } catch (const db::DatabaseError&) {
      ++failures;
    }
  }
  EXPECT_LE(failures, 1);
}

// The node fails under a read: Run fails it, RunRead runs it again on the
// next node and answers.
TEST_P(NodeFailoverTest, AReadWhoseNodeFailsUnderItRunsAgainOnAnotherNode) {
  for (const bool read : {false, true}) {
    SCOPED_TRACE(read ? "RunRead" : "Run");
    wr_test::TcpForwarder first(ServerPort());
    first.Start();
    db::Database database(NodeOptions("127.0.0.1:" + std::to_string(first.port()) + ",SERVER", 1));
    ASSERT_EQ(first.open_connections(), 1);
    first.Stop();
    long long n = -1;
    auto count = [&](soci::session& sql) { sql << "SELECT COUNT(*) FROM zhoubao", soci::into(n); };
    if (read) {
      EXPECT_NO_THROW(database.RunRead(count));
      EXPECT_EQ(n, 0);
    } else {
      EXPECT_THROW(database.Run(count), db::DatabaseError);
    }
  }
}

// The node fails before a transaction's COMMIT is sent: nothing was stored,
// so a repeatable transaction runs again on the next node, once; a plain
// one fails.
TEST_P(NodeFailoverTest, ATransactionWhoseNodeFailsBeforeItsCommitRunsAgainOnAnotherNode) {
  for (const bool repeatable : {false, true}) {
    SCOPED_TRACE(repeatable ? "RunInTransactionRetrying" : "RunInTransaction");
    lock_->Run([](soci::session& sql) { sql << "DELETE FROM zhoubao"; });
    wr_test::TcpForwarder first(ServerPort());
    first.Start();
    db::Database database(NodeOptions("127.0.0.1:" + std::to_string(first.port()) + ",SERVER", 1));
    first.Stop();
    int attempts = 0;
    auto post = [&](soci::session& sql) {
      ++attempts;
      sql << "INSERT INTO zhoubao (sfabr) VALUES ('once')";
    };
    if (repeatable) {
      EXPECT_NO_THROW(database.RunInTransactionRetrying(post));
    } else {
      EXPECT_THROW(database.RunInTransaction(post), db::DatabaseError);
    }
    long long stored = -1;
    lock_->Run([&](soci::session& sql) { sql << "SELECT COUNT(*) FROM zhoubao", soci::into(stored); });
    EXPECT_EQ(stored, repeatable ? 1 : 0);
    EXPECT_LE(attempts, repeatable ? 2 : 1);
  }
}

// The first node leaves: the pool moves to the second. It comes back: every
// connection moves back to it, without a failed operation.
TEST_P(NodeFailoverTest, ThePoolMovesBackToTheFirstNodeOnceItIsReadyAgain) {
  constexpr std::size_t kPool = 3;
  wr_test::TcpForwarder first(ServerPort());
  first.Start();
  db::DatabaseOptions options = NodeOptions("127.0.0.1:" + std::to_string(first.port()) + ",SERVER", kPool);
  options.rejoin_check = std::chrono::milliseconds(50);
  db::Database database(options);
  ASSERT_EQ(first.open_connections(), static_cast<int>(kPool));

  first.Stop();
  for (int i = 0; i < 3; ++i) {
    try {
      UseEveryConnection(database, kPool);
    } catch (const db::DatabaseError&) {
      // Each connection may fail the operation under way when its node goes.
    }
  }
  EXPECT_NO_THROW(UseEveryConnection(database, kPool));

  first.Start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (first.open_connections() < static_cast<int>(kPool) && std::chrono::steady_clock::now() < deadline) {
    EXPECT_NO_THROW(UseEveryConnection(database, kPool));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NO_THROW(UseEveryConnection(database, kPool));
  EXPECT_EQ(first.open_connections(), static_cast<int>(kPool));
}

INSTANTIATE_TEST_SUITE_P(Backends, NodeFailoverTest, testing::Values(db::Backend::kSqlite, db::Backend::kMysql),
                         wr_test::BackendName);

}  // namespace
