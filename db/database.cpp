#include "db/database.h"

#include <soci/mysql/soci-mysql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <spdlog/spdlog.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "db/schema.h"
#include "db/sqlite_reader.h"

namespace db {
namespace {

// An idle MySQL connection may have been closed by the server (wait_timeout)
// or a network hiccup; one that has been idle this long is checked first.
constexpr auto kMysqlIdleCheck = std::chrono::seconds(30);

// A value of the MySQL driver's key=value connection string: quoted, with
// the quote and the backslash escaped, so any password can be passed.
std::string QuoteConnectValue(std::string_view value) {
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '\'';
  return quoted;
}

// At least one second: the driver counts whole seconds and takes 0 as "wait
// for ever".
std::string Seconds(std::chrono::seconds value) { return std::to_string(std::max<long long>(value.count(), 1)); }

std::string MysqlConnectString(const DatabaseUrl& url, const DatabaseNode& node, const DatabaseOptions& options,
                               const std::string& password) {
  std::string text = "host=" + QuoteConnectValue(node.host) + " port=" + std::to_string(node.port) +
                     " dbname=" + url.database + " user=" + url.user + " charset=utf8mb4" +
                     " connect_timeout=" + Seconds(options.connect_timeout) +
                     " read_timeout=" + Seconds(options.read_timeout) +
                     " write_timeout=" + Seconds(options.write_timeout);
  if (!password.empty()) text += " password=" + QuoteConnectValue(password);
  return text;
}

std::string SqliteConnectString(const DatabaseUrl& url, std::chrono::seconds busy_timeout) {
  // The path cannot hold quotes (checked when the URL was read).
  return "db=\"" + url.path + "\" timeout=" + std::to_string(busy_timeout.count());
}

// The backend's own reason, without the statement text or bound values that
// the driver adds to what() (they may hold passwords).
std::string Reason(std::string reason) {
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ' || reason.back() == '.')) reason.pop_back();
  return reason.empty() ? "unknown failure" : reason;
}
std::string Reason(const soci::soci_error& error) { return Reason(error.get_error_message()); }

bool IsSqliteBusy(const soci::soci_error& error) {
  if (const auto* sqlite = dynamic_cast<const soci::sqlite3_soci_error*>(&error)) {
    int primary = sqlite->result() & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return true;
  }
  return error.get_error_message().find("database is locked") != std::string::npos;
}

// The MySQL connection itself failed (lost, refused, or the server did not
// answer within the read or write timeout, after which the driver drops it).
bool IsMysqlConnectionFailure(const soci::soci_error& error) {
  const auto* mysql = dynamic_cast<const soci::mysql_soci_error*>(&error);
  return mysql != nullptr && mysql->get_error_category() == soci::soci_error::connection_error;
}

// The server's error number of a MySQL failure; 0 for any other.
unsigned int MysqlErrorNumber(const soci::soci_error& error) {
  const auto* mysql = dynamic_cast<const soci::mysql_soci_error*>(&error);
  return mysql != nullptr ? mysql->err_num_ : 0;
}

// ER_LOCK_DEADLOCK: the transaction was rolled back to settle a conflict; a
// cluster node answers so when another node's write to the same rows was
// certified first.
constexpr unsigned int kMysqlDeadlock = 1213;
// What a cluster node outside the primary component answers to every
// statement ("WSREP has not yet prepared node for application use").
constexpr unsigned int kMysqlNodeNotReady = 1047;

// The node is outside the cluster's primary component and refuses every
// statement without running it.
bool IsMysqlNodeNotReady(const soci::soci_error& error) {
  return MysqlErrorNumber(error) == kMysqlNodeNotReady ||
         error.get_error_message().find("WSREP has not yet prepared node") != std::string::npos;
}

// The node behind the connection cannot serve it any more: the connection
// failed, or the node left the cluster's primary component.
bool IsMysqlNodeFailure(const soci::soci_error& error) {
  return IsMysqlConnectionFailure(error) || IsMysqlNodeNotReady(error);
}

// Thrown by Run when the node failed under the operation before any timeout
// ran out: work that only reads may run again on another node.
class NodeFailedUnderOperation : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// The node refused the statement outright (it is outside the primary
// component): the statement did nothing, whatever it was, even a COMMIT.
class NodeRefusedOperation : public NodeFailedUnderOperation {
 public:
  using NodeFailedUnderOperation::NodeFailedUnderOperation;
};

// Whether the server behind a fresh connection may serve the application: a
// plain server always; a cluster node only while it is in the primary
// component and synced enough to take statements (wsrep_ready ON).
bool MysqlNodeReady(soci::session& sql) {
  try {
    std::string on;
    soci::indicator on_ind = soci::i_null;
    sql << "SELECT @@GLOBAL.wsrep_on", soci::into(on, on_ind);
    if (on_ind == soci::i_null || (on != "1" && on != "ON")) return true;
  } catch (const soci::soci_error& error) {
    // A server without the variable is no cluster node.
    return !IsMysqlNodeFailure(error) && MysqlErrorNumber(error) != 0;
  }
  try {
    std::string name;
    std::string value;
    soci::indicator value_ind = soci::i_null;
    sql << "SHOW GLOBAL STATUS LIKE 'wsrep_ready'", soci::into(name), soci::into(value, value_ind);
    return sql.got_data() && value_ind == soci::i_ok && value == "ON";
  } catch (const soci::soci_error&) {
    return false;
  }
}

// SQLite fails one side at once, without waiting out its busy timeout, when
// connections race to set the journal mode or to create the tables (a
// deadlock it breaks that way). Setting up a connection is repeatable, so it
// is tried again until the busy timeout has passed.
void SetUpSqliteConnection(soci::session& sql, bool first, bool in_memory, const DatabaseOptions& options,
                           TableFeatures& features) {
  const std::chrono::seconds busy_timeout = options.sqlite_busy_timeout;
  const auto deadline = std::chrono::steady_clock::now() + busy_timeout;
  auto pause = std::chrono::milliseconds(5);
  for (;;) {
    try {
      if (first && !in_memory) sql << "PRAGMA journal_mode=WAL";
      sql << "PRAGMA synchronous=NORMAL";
      // The tables first: setting up may read a whole table once (the task
      // count), which through the mapping below would stay resident.
      if (first) features = CreateTables(sql, Backend::kSqlite, options.server_set_up);
      // Reads through a mapping of the file, not a copy per page: another
      // session's write empties each connection's page cache, and the grid
      // reads the pages again after every post. A one-shot command reads
      // once, and what it read through the mapping would stay resident.
      if (!in_memory && options.server_set_up) sql << "PRAGMA mmap_size=268435456";
      return;
    } catch (const soci::soci_error& error) {
      if (!IsSqliteBusy(error) || std::chrono::steady_clock::now() + pause > deadline) throw;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(200));
  }
}

// The server's id of a MySQL connection's thread; 0 when unknown.
unsigned long MysqlThreadId(soci::session& sql) {
  // The driver exports no type information for its session, so the name tells.
  if (sql.get_backend() == nullptr || sql.get_backend_name() != "mysql") return 0;
  auto* backend = static_cast<soci::mysql_session_backend*>(sql.get_backend());
  return backend->conn_ != nullptr ? mysql_thread_id(backend->conn_) : 0;
}

// Ends the statement that the server may still be running for a connection
// given up on, from the connection that replaces it (a user may end the
// statements of its own connections). Thread ids start again from 1 when the
// server restarts, so only a thread busy with a statement at least `age` old
// (as old as the one given up on) is ended; any other is someone else's. The
// statement may be over already; that is what was wanted.
void EndOrphan(soci::session& sql, unsigned long id, std::chrono::seconds age) {
  if (id == 0) return;
  try {
    const long long thread = static_cast<long long>(id);
    const long long seconds = std::max<long long>(age.count() - 1, 0);  // the server counts whole seconds
    long long running = 0;
    sql << "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = :id AND COMMAND = 'Query' "
           "AND TIME >= :age",
        soci::into(running), soci::use(thread, "id"), soci::use(seconds, "age");
    if (running > 0) sql << "KILL QUERY :id", soci::use(thread, "id");
  } catch (const soci::soci_error& error) {
    spdlog::warn("A statement given up on could not be ended: {}", error.get_error_message());
  }
}

}  // namespace

struct Database::Impl {
  explicit Impl(std::size_t size) : pool(size), slots(size) {}

  struct Slot {
    std::chrono::steady_clock::time_point last_used{};
    bool suspect = false;  // the last operation on it failed
    bool broken = false;   // MySQL: the connection failed; reopen it before its next use
    // MySQL: the server's thread of the connection that failed. A statement
    // the driver gave up on may still be waiting there (for a lock, say) and
    // would then run late, behind the caller's back; it is ended when the
    // connection is reopened.
    unsigned long orphan = 0;
    std::chrono::steady_clock::time_point orphan_since{};  // when its statement started
    std::size_t orphan_node = 0;                             // the node where it runs
    std::size_t node = 0;           // MySQL: the node of the URL it is open on
    std::uint64_t node_epoch = 0;   // that node's failure count when it was opened
    std::uint64_t first_node_seen = 0;  // first_node_ready when it last moved
  };

  ~Impl();

  // Why an operation failed, for DatabaseError: a timeout says so plainly,
  // anything else gives the backend's own reason.
  std::string FailureMessage(const soci::soci_error& error, std::chrono::steady_clock::duration elapsed) const;
  // A failure of SQLite's own reader, as FailureMessage words the pool's.
  std::string ReaderFailureMessage(const SqliteReadError& error) const;
  std::string SqliteBusyMessage() const;
  // The driver gave up waiting for the server (its read or write timeout).
  bool TimedOut(const soci::soci_error& error, std::chrono::steady_clock::duration elapsed) const;
  void ReviveMysqlConnection(std::size_t position, std::chrono::steady_clock::time_point now);
  // Opens connection `position` on the first node, from `first` on in the
  // URL's order and round again, that answers and is ready. Throws the last
  // node's soci::soci_error when none is.
  void OpenOnReadyNode(std::size_t position, std::size_t first);
  // A failure of `node` seen on one connection: the pool's other connections
  // to it are checked before their next use.
  void NoteNodeFailure(std::size_t node);
  bool NodeFailedSince(const Slot& slot) const;
  void SetSlotNode(Slot& slot, std::size_t node);
  // Moves connection `position` back to the first node when the watcher has
  // found it ready since the connection last moved. Whether it moved.
  bool ReturnToFirstNode(std::size_t position);
  // The watcher's thread: while connections are away from the first node,
  // tries that node every options.rejoin_check.
  void StartWatchingFirstNode();
  void WatchFirstNode();
  bool FirstNodeReady() const;

  DatabaseUrl url;
  DatabaseOptions options;  // without the password
  TableFeatures features;  // what the tables keep in step (see CreateTables)
  bool sqlite_wal = false;     // SQLite in WAL mode: its readers never wait for a writer
  // Kept for opening connections on other nodes; never logged.
  std::string password;
  std::size_t size = 0;
  soci::connection_pool pool;
  // SQLite on a file: connection i's own reader, closed with the pool.
  std::vector<std::unique_ptr<SqliteReader>> readers;
  std::vector<Slot> slots;  // slot i belongs to whoever holds the lease of connection i
  mutable std::mutex node_mutex;
  std::vector<std::uint64_t> node_failures;  // per node of the URL, under node_mutex
  mutable DatabaseStatistics statistics;

  std::atomic<std::size_t> away{0};  // connections open on another node than the first
  std::atomic<std::uint64_t> first_node_ready{0};  // times the watcher found the first node ready again
  std::mutex watch_mutex;
  std::condition_variable watch_wake;
  bool stopping = false;  // under watch_mutex
  std::thread watcher;
};

Database::Impl::~Impl() {
  if (!watcher.joinable()) return;
  {
    std::lock_guard lock(watch_mutex);
    stopping = true;
  }
  watch_wake.notify_all();
  watcher.join();
}

void Database::Impl::SetSlotNode(Slot& slot, std::size_t node) {
  if (slot.node == 0 && node != 0) {
    ++away;
    // Back only once the first node is found ready after this move.
    slot.first_node_seen = first_node_ready.load();
  }
  if (slot.node != 0 && node == 0) --away;
  slot.node = node;
}

void Database::Impl::StartWatchingFirstNode() {
  if (url.backend != Backend::kMysql || url.nodes.size() < 2) return;
  watcher = std::thread([this] { WatchFirstNode(); });
}

void Database::Impl::WatchFirstNode() {
  std::unique_lock lock(watch_mutex);
  while (!watch_wake.wait_for(lock, options.rejoin_check, [this] { return stopping; })) {
    if (away.load() == 0) continue;
    lock.unlock();
    const bool ready = FirstNodeReady();
    lock.lock();
    if (ready) ++first_node_ready;
  }
}

// On a connection of its own: the pool's are all leased or leasable by the
// requests, and a node that hangs must keep no request waiting.
bool Database::Impl::FirstNodeReady() const {
  try {
    soci::session probe(*soci::factory_mysql(), MysqlConnectString(url, url.nodes[0], options, password));
    return MysqlNodeReady(probe);
  } catch (const soci::soci_error&) {
    return false;
  }
}

bool Database::Impl::ReturnToFirstNode(std::size_t position) {
  Slot& slot = slots[position];
  const std::uint64_t ready = first_node_ready.load();
  if (slot.node == 0 || slot.first_node_seen == ready) return false;
  slot.first_node_seen = ready;
  spdlog::info("Database node {} is ready again; moving connection {} back to it",
               DescribeDatabaseNode(url.nodes[0]), position);
  slot.broken = true;  // until it is open again, wherever that is
  OpenOnReadyNode(position, 0);
  slot.broken = false;
  slot.suspect = false;
  return true;
}

void Database::Impl::NoteNodeFailure(std::size_t node) {
  std::lock_guard lock(node_mutex);
  ++node_failures[node];
}

bool Database::Impl::NodeFailedSince(const Slot& slot) const {
  std::lock_guard lock(node_mutex);
  return node_failures[slot.node] != slot.node_epoch;
}

void Database::Impl::OpenOnReadyNode(std::size_t position, std::size_t first) {
  soci::session& sql = pool.at(position);
  Slot& slot = slots[position];
  const std::size_t count = url.nodes.size();
  std::exception_ptr last_error;  // its own type kept: it tells a lost connection
  for (std::size_t step = 0; step < count; ++step) {
    const std::size_t node = (first + step) % count;
    const std::string where = DescribeDatabaseNode(url.nodes[node]);
    std::uint64_t epoch = 0;
    {
      std::lock_guard lock(node_mutex);
      epoch = node_failures[node];
    }
    try {
      if (sql.get_backend() != nullptr) sql.close();
      sql.open(*soci::factory_mysql(), MysqlConnectString(url, url.nodes[node], options, password));
      if (MysqlNodeReady(sql)) {
        if (node != slot.node) DatabaseStatistics::Add(statistics.node_changes);
        SetSlotNode(slot, node);
        slot.node_epoch = epoch;
        if (count > 1 && (step > 0 || node != 0)) spdlog::info("Database connection {} opened on {}", position, where);
        return;
      }
      sql.close();
      spdlog::warn("Database node {} is not ready (outside the cluster's primary component)", where);
      last_error = std::make_exception_ptr(soci::soci_error("Database node " + where + " is not ready"));
    } catch (const soci::soci_error& error) {
      if (count > 1) spdlog::warn("Database node {} cannot be reached: {}", where, Reason(error));
      last_error = std::current_exception();
    }
  }
  std::rethrow_exception(last_error);
}

bool Database::Impl::TimedOut(const soci::soci_error& error, std::chrono::steady_clock::duration elapsed) const {
  return url.backend == Backend::kMysql && IsMysqlConnectionFailure(error) &&
         elapsed >= std::min(options.read_timeout, options.write_timeout);
}

std::string Database::Impl::FailureMessage(const soci::soci_error& error,
                                           std::chrono::steady_clock::duration elapsed) const {
  if (TimedOut(error, elapsed)) {
    const std::chrono::seconds limit = elapsed >= options.read_timeout ? options.read_timeout : options.write_timeout;
    DatabaseStatistics::Add(statistics.statement_timeouts);
    return "Database error: the database did not answer within " + std::to_string(limit.count()) + " s";
  }
  if (url.backend == Backend::kSqlite && IsSqliteBusy(error)) return SqliteBusyMessage();
  return "Database error: " + Reason(error);
}

std::string Database::Impl::SqliteBusyMessage() const {
  DatabaseStatistics::Add(statistics.statement_timeouts);
  return "Database error: the database stayed locked by another connection for more than " +
         std::to_string(options.sqlite_busy_timeout.count()) + " s";
}

std::string Database::Impl::ReaderFailureMessage(const SqliteReadError& error) const {
  if (error.busy()) return SqliteBusyMessage();
  return "Database error: " + Reason(error.what());
}

// Makes a leased MySQL connection usable before an operation runs on it:
// reopens one that failed, and checks one that has been idle long or whose
// last operation failed (the server may have closed it meanwhile). Throws
// soci::soci_error when the server cannot be reached; the connection stays
// marked and is tried again by the next lease.
void Database::Impl::ReviveMysqlConnection(std::size_t position, std::chrono::steady_clock::time_point now) {
  soci::session& sql = pool.at(position);
  Slot& slot = slots[position];
  const std::size_t nodes = url.nodes.size();
  if (slot.broken) {
    spdlog::warn("Database connection {} failed; reopening it", position);
    // The node that failed it is tried last.
    OpenOnReadyNode(position, (slot.node + 1) % nodes);
    slot.broken = false;
    slot.suspect = false;
    const unsigned long orphan = std::exchange(slot.orphan, 0);
    // A thread id means nothing on another node.
    if (slot.node == slot.orphan_node) {
      EndOrphan(sql, orphan, std::chrono::duration_cast<std::chrono::seconds>(now - slot.orphan_since));
    }
    return;
  }
  if (nodes > 1 && ReturnToFirstNode(position)) return;
  const bool node_failed = nodes > 1 && NodeFailedSince(slot);
  if (slot.suspect || node_failed || now - slot.last_used > kMysqlIdleCheck) {
    // In a cluster the node must also still be ready, not just answer (its
    // check fails on a lost connection too).
    const bool usable = nodes > 1 ? MysqlNodeReady(sql) : sql.is_connected();
    if (!usable) {
      spdlog::warn("Database connection {} was lost or its node is not ready; reconnecting", position);
      slot.broken = true;
      OpenOnReadyNode(position, node_failed ? (slot.node + 1) % nodes : slot.node);
      slot.broken = false;
    } else if (node_failed) {
      // The node serves again (or the failure was this connection's own).
      std::lock_guard lock(node_mutex);
      slot.node_epoch = node_failures[slot.node];
    }
    slot.suspect = false;
  }
}

namespace {

// One leased connection, given back when the operation ends however it ends.
class Lease {
 public:
  Lease(soci::connection_pool& pool, std::chrono::milliseconds timeout, DatabaseStatistics& statistics)
      : pool_(pool), leased_now_(statistics.leased_now) {
    DatabaseStatistics::Add(statistics.leases);
    if (pool_.try_lease(position_, 0)) {
      Leased();
      return;
    }
    DatabaseStatistics::Add(statistics.lease_waits);
    if (!pool_.try_lease(position_, static_cast<int>(timeout.count()))) {
      DatabaseStatistics::Add(statistics.lease_timeouts);
      throw DatabaseError("Database error: no database connection became free within " +
                          std::to_string(timeout.count()) + " ms");
    }
    Leased();
  }
  ~Lease() {
    pool_.give_back(position_);
    leased_now_.fetch_sub(1, std::memory_order_relaxed);
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  std::size_t position() const { return position_; }
  soci::session& session() { return pool_.at(position_); }

 private:
  void Leased() { leased_now_.fetch_add(1, std::memory_order_relaxed); }

  soci::connection_pool& pool_;
  std::atomic<std::uint64_t>& leased_now_;
  std::size_t position_ = 0;
};

// BEGIN/COMMIT around one operation; rolls back when left without Commit.
// SQLite takes the write lock at BEGIN (IMMEDIATE), so a transaction that
// reads before it writes waits for other writers instead of failing halfway.
class TransactionGuard {
 public:
  TransactionGuard(soci::session& sql, Backend backend) : sql_(sql) {
    if (backend == Backend::kSqlite) {
      sql_ << "BEGIN IMMEDIATE";
    } else {
      sql_.begin();
    }
  }
  ~TransactionGuard() {
    if (open_) {
      try {
        sql_.rollback();
      } catch (...) {
        // Never throw from a destructor; the connection is checked before its next use.
      }
    }
  }
  TransactionGuard(const TransactionGuard&) = delete;
  TransactionGuard& operator=(const TransactionGuard&) = delete;

  void Commit() {
    sql_.commit();
    open_ = false;
  }

 private:
  soci::session& sql_;
  bool open_ = true;
};

// A pooled connection serves one thread at a time, so SQLite's lock per
// connection, taken on every call down to each column read, buys nothing.
// SQLite takes this only before its first use; otherwise it keeps locking.
void UseSqliteWithoutConnectionLocks() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite_api::sqlite3_config(SQLITE_CONFIG_MULTITHREAD); });
}

// The reader beside a pooled SQLite connection: the same file, the same
// busy timeout, and the same mapping of the file for a server's reads.
std::unique_ptr<SqliteReader> OpenReader(const DatabaseUrl& url, const DatabaseOptions& options) {
  return std::make_unique<SqliteReader>(
      url.path, std::chrono::duration_cast<std::chrono::milliseconds>(options.sqlite_busy_timeout),
      options.server_set_up);
}

}  // namespace

Database::Database(const DatabaseOptions& options) {
  DatabaseUrl url = ParseDatabaseUrl(options.url);
  std::size_t size = options.pool_size == 0 ? 1 : options.pool_size;
  // Each connection to ":memory:" would be a database of its own.
  if (url.backend == Backend::kSqlite && url.path == ":memory:") size = 1;
  impl_ = std::make_unique<Impl>(size);
  impl_->url = url;
  impl_->options = options;
  impl_->options.password.clear();
  impl_->password = options.password;
  impl_->size = size;
  impl_->node_failures.assign(url.nodes.size(), 0);
  const std::string description = DescribeDatabaseUrl(url);
  try {
    for (std::size_t i = 0; i < size; ++i) {
      soci::session& sql = impl_->pool.at(i);
      if (url.backend == Backend::kSqlite) {
        UseSqliteWithoutConnectionLocks();
        sql.open(*soci::factory_sqlite3(), SqliteConnectString(url, options.sqlite_busy_timeout));
        // Set after opening, so that the busy timeout already applies when
        // another process holds the file.
        SetUpSqliteConnection(sql, i == 0, url.path == ":memory:", options, impl_->features);
        if (url.path != ":memory:") impl_->readers.push_back(OpenReader(url, options));
      } else {
        // From the node the previous connection found: one that did not
        // answer a moment ago would only make each connection wait again.
        impl_->OpenOnReadyNode(i, i == 0 ? 0 : impl_->slots[i - 1].node);
        if (i == 0) impl_->features = CreateTables(sql, url.backend, options.server_set_up);
      }
      impl_->slots[i].last_used = std::chrono::steady_clock::now();
    }
    if (url.backend == Backend::kSqlite) {
      std::string mode;
      impl_->pool.at(0) << "PRAGMA journal_mode", soci::into(mode);
      impl_->sqlite_wal = mode == "wal";
    }
  } catch (const soci::soci_error& error) {
    throw DatabaseError("Cannot open the database " + description + ": " + Reason(error));
  } catch (const SqliteReadError& error) {
    throw DatabaseError("Cannot open the database " + description + ": " + error.what());
  }
  impl_->StartWatchingFirstNode();
  spdlog::info("Database {} opened with {} connection(s)", description, size);
}

Database::~Database() = default;

Backend Database::backend() const { return impl_->url.backend; }

std::size_t Database::pool_size() const { return impl_->size; }

bool Database::ReadsWithoutWaiting() const {
  return impl_->sqlite_wal && impl_->statistics.leased_now.load(std::memory_order_relaxed) < impl_->size;
}

const DatabaseStatistics& Database::statistics() const { return impl_->statistics; }
const DatabaseUrl& Database::url() const { return impl_->url; }

bool Database::has_task_counter() const { return impl_->features.task_counter; }

bool Database::has_find_text() const { return impl_->features.find_text; }

bool Database::Answers() const {
  int one = 0;
  Run([&](soci::session& sql) { sql << "SELECT 1", soci::into(one); });
  return one == 1;
}

DatabaseOptions Database::OptionsForOwnConnection() const {
  DatabaseOptions options = impl_->options;
  options.password = impl_->password;
  return options;
}

void Database::Run(const std::function<void(soci::session&)>& work) const {
  Lease lease(impl_->pool, impl_->options.lease_timeout, impl_->statistics);
  Impl::Slot& slot = impl_->slots[lease.position()];
  soci::session& sql = lease.session();
  const auto started = std::chrono::steady_clock::now();
  try {
    if (impl_->url.backend == Backend::kMysql) impl_->ReviveMysqlConnection(lease.position(), started);
    work(sql);
    slot.last_used = std::chrono::steady_clock::now();
  } catch (const soci::soci_error& error) {
    const auto now = std::chrono::steady_clock::now();
    slot.suspect = true;
    // A connection that timed out is dropped by the driver and one that was
    // lost stays lost: reopen it on its next lease rather than hand it out
    // broken.
    // So is one whose cluster node left the primary component: it answers
    // nothing until it rejoins.
    if (IsMysqlNodeFailure(error)) {
      slot.broken = true;
      impl_->NoteNodeFailure(slot.node);
    }
    slot.last_used = now;
    if (slot.broken && slot.orphan == 0) {
      slot.orphan = MysqlThreadId(sql);
      slot.orphan_since = started;
      slot.orphan_node = slot.node;
    }
    const std::string message = impl_->FailureMessage(error, now - started);
    if (MysqlErrorNumber(error) == kMysqlDeadlock) throw DatabaseConflict(message);
    if (IsMysqlNodeNotReady(error)) throw NodeRefusedOperation(message);
    if (IsMysqlNodeFailure(error) && !impl_->TimedOut(error, now - started)) throw NodeFailedUnderOperation(message);
    throw DatabaseError(message);
  } catch (...) {
    slot.suspect = true;
    throw;
  }
}

bool Database::RunOnSqliteReader(const std::function<void(SqliteReader&)>& work) const {
  if (impl_->readers.empty()) return false;
  Lease lease(impl_->pool, impl_->options.lease_timeout, impl_->statistics);
  Impl::Slot& slot = impl_->slots[lease.position()];
  try {
    work(*impl_->readers[lease.position()]);
  } catch (const SqliteReadError& error) {
    slot.suspect = true;
    throw DatabaseError(impl_->ReaderFailureMessage(error));
  } catch (...) {
    slot.suspect = true;
    throw;
  }
  return true;
}

void Database::RunRead(const std::function<void(soci::session&)>& work) const {
  try {
    Run(work);
  } catch (const NodeFailedUnderOperation& failure) {
    if (impl_->url.nodes.size() < 2) throw;
    // The failed connection is reopened on the next node, and the pool's
    // other connections to its node are checked before this lease.
    spdlog::warn("{}; reading again on another node", failure.what());
    Run(work);
  }
}

void Database::RunInTransaction(const std::function<void(soci::session&)>& work) const {
  Run([&](soci::session& sql) {
    TransactionGuard transaction(sql, impl_->url.backend);
    work(sql);
    transaction.Commit();
  });
}

void Database::RunInTransactionRetrying(const std::function<void(soci::session&)>& work,
                                        const RetryPolicy& policy) const {
  bool first = true;
  RetryOnConflict(policy, [&] {
    if (!first) DatabaseStatistics::Add(impl_->statistics.retries);
    first = false;
    RunInTransactionOnAnyNode(work);
  });
}

// A transaction whose node fails before its COMMIT is sent, or that the
// node refuses even at COMMIT, stored nothing: it runs once more on another
// node. One lost under its COMMIT may have been stored, so it fails.
void Database::RunInTransactionOnAnyNode(const std::function<void(soci::session&)>& work) const {
  bool committing = false;
  const auto transaction = [&](soci::session& sql) {
    TransactionGuard guard(sql, impl_->url.backend);
    work(sql);
    committing = true;
    guard.Commit();
  };
  try {
    Run(transaction);
  } catch (const NodeFailedUnderOperation& failure) {
    const bool refused = dynamic_cast<const NodeRefusedOperation*>(&failure) != nullptr;
    if (impl_->url.nodes.size() < 2 || (committing && !refused)) throw;
    spdlog::warn("{}; running the transaction again on another node", failure.what());
    committing = false;
    Run(transaction);
  }
}

}  // namespace db
