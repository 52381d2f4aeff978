#pragma once
// The application's database: a pool of connections to SQLite or MySQL/MariaDB
// shared by every user session. An operation leases one connection for its own
// length and gives it back, so the number of open sessions is not bounded by
// the server's connection limit.
//
// A MySQL address may name several nodes of a cluster: each connection goes to
// the first node, in the address's order, that answers and is ready (a cluster
// node in its primary component). A connection whose node fails or leaves the
// primary component is reopened on the next node, so the process outlives the
// loss of its node; only the operations under way on it at that moment fail
// (and not even those when they only read: see RunRead). While connections are
// away from the address's first node, that node is tried now and then, and
// they move back to it once it is ready again.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "db/database_error.h"
#include "db/database_url.h"
#include "db/database_statistics.h"
#include "db/retry.h"

namespace soci {
class session;
}

namespace db {

class SqliteReader;

struct DatabaseOptions {
  std::string url = "sqlite:weekly-report.sqlite";  // see database_url.h
  std::string password;                             // MySQL only; never logged
  std::size_t pool_size = 8;
  // How long an operation waits for a free connection before it fails.
  std::chrono::milliseconds lease_timeout{5000};
  // MySQL: how long opening a connection, and each wait for the server's
  // answer or for sending to it, may take. A hung server then fails the
  // request instead of holding it (and its connection) for as long as it
  // hangs. Whole seconds, at least 1 (the driver's unit; 0 would mean none).
  std::chrono::seconds connect_timeout{5};
  std::chrono::seconds read_timeout{10};
  std::chrono::seconds write_timeout{10};
  // SQLite: how long a statement waits for another connection's lock.
  std::chrono::seconds sqlite_busy_timeout{5};
  // MySQL with several nodes: how often the first node is tried while some
  // connections are open on another one.
  std::chrono::milliseconds rejoin_check{2000};
  // False for a one-shot command that only reads the tasks: the tables are
  // made when missing, the rest of a server's set-up is left to the server
  // (see CreateTables).
  bool server_set_up = true;
};

class Database {
 public:
  // Opens every connection of the pool and creates the tables (xs_user,
  // xs_loginlog, zhoubao, resume_token) when they are missing. Throws
  // DatabaseError.
  explicit Database(const DatabaseOptions& options);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Backend backend() const;
  std::size_t pool_size() const;
  // Whether a read now would wait on nothing: the database is in this
  // process (SQLite in WAL mode, whose readers never wait for a writer) and
  // a connection of the pool is free at this moment. A hint: another thread may take
  // that connection first.
  bool ReadsWithoutWaiting() const;
  const DatabaseStatistics& statistics() const;

  // Whether the database answers a trivial query through the pool (the
  // lease and the driver's timeouts bound the wait). Throws DatabaseError.
  bool Answers() const;

  // Where and how the pool's connections are opened, password included: for
  // a walk that needs a connection of its own (see task_walk.h). Never log it.
  const DatabaseUrl& url() const;
  // Whether the table zhoubao_count holds the number of tasks (see schema.h).
  bool has_task_counter() const;
  // MySQL: whether the find texts of the tasks are kept (see task_find_text.h).
  bool has_find_text() const;
  DatabaseOptions OptionsForOwnConnection() const;

  // Leases a connection, runs `work` on it and gives the connection back, also
  // when `work` throws. Failures of the database come out as DatabaseError;
  // other exceptions pass unchanged. A MySQL connection that failed (lost, or
  // a statement timed out) is reopened before its next use, so one failure
  // does not spoil the operations after it. Values must go to statements as bound
  // parameters (soci::use), never spliced into the text.
  void Run(const std::function<void(soci::session&)>& work) const;

  // As Run, for work that only reads. When its node fails under it (the
  // connection is lost, or the node answers error 1047, "WSREP has not yet
  // prepared node for application use") it runs once more, on another node
  // where there is one: reading twice does nothing twice. Not after the
  // driver's read or write timeout, which would make the caller wait twice.
  void RunRead(const std::function<void(soci::session&)>& work) const;

  // SQLite on a file: leases a connection and runs `work` on that
  // connection's own read-only reader (see sqlite_reader.h), for reads that
  // step their statements directly; failures of SQLite come out as the same
  // DatabaseError that Run gives. False, with nothing run, where there are
  // no readers (MySQL, SQLite in memory).
  bool RunOnSqliteReader(const std::function<void(SqliteReader&)>& work) const;

  // As Run, inside a transaction: committed when `work` returns, rolled back
  // when it throws. A transaction the server aborted for a conflict with
  // another (MySQL error 1213) throws DatabaseConflict.
  void RunInTransaction(const std::function<void(soci::session&)>& work) const;

  // As RunInTransaction, run again as `policy` says when it is aborted for a
  // conflict: in a cluster, two nodes' concurrent writes to one row are
  // settled at commit and the loser is aborted. Only for work that may be
  // repeated as a whole: it must read again what it decides on. Where there
  // are several nodes it also runs once more on another node when its node
  // fails under it before the COMMIT is sent, or refuses it (error 1047):
  // nothing was stored then.
  void RunInTransactionRetrying(const std::function<void(soci::session&)>& work,
                                const RetryPolicy& policy = RetryPolicy()) const;

 private:
  void RunInTransactionOnAnyNode(const std::function<void(soci::session&)>& work) const;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace db
