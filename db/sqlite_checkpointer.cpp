#include "db/sqlite_checkpointer.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <system_error>

#include "db/sqlite_reader.h"

namespace db {
namespace {

// The page size of the database, read from its file (the schema read
// first: the pragma alone answers the default without reading); minus
// SQLite's code when that fails.
int PageSize(sqlite3* connection) {
  int rc = sqlite3_exec(connection, "SELECT COUNT(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return -rc;
  sqlite3_stmt* statement = nullptr;
  rc = sqlite3_prepare_v2(connection, "PRAGMA page_size", -1, &statement, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  const int size = rc == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -(rc == SQLITE_OK ? SQLITE_ERROR : rc);
  sqlite3_finalize(statement);
  return size;
}

// The database's user version (unused by the tables); -1 when unread.
long long UserVersion(sqlite3* connection) {
  sqlite3_stmt* statement = nullptr;
  long long version = -1;
  if (sqlite3_prepare_v2(connection, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    version = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  return version;
}

}  // namespace

SqliteCheckpointer::SqliteCheckpointer(const std::string& path, const CheckpointBounds& bounds,
                                       DatabaseStatistics& statistics)
    : bounds_(bounds), statistics_(statistics), wal_path_(path + "-wal") {
  const int rc = sqlite3_open_v2(path.c_str(), &connection_, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = connection_ != nullptr ? sqlite3_errmsg(connection_) : sqlite3_errstr(rc);
    sqlite3_close_v2(connection_);
    throw SqliteReadError(rc, message);
  }
  // A connection sees the WAL only once it has read the database: until
  // then a checkpoint would do nothing and report success.
  sqlite3_busy_timeout(connection_, 5000);
  const int page_size = PageSize(connection_);
  // Then no busy timeout: a truncating checkpoint that finds a reader or a
  // writer in the way gives up at once, holding back no one meanwhile, and
  // is tried again later.
  sqlite3_busy_timeout(connection_, 0);
  if (page_size <= 0) {
    const std::string message = sqlite3_errmsg(connection_);
    sqlite3_close_v2(connection_);
    throw SqliteReadError(-page_size, message);
  }
  committer_pages_ = static_cast<int>(std::min<std::uintmax_t>(2 * bounds_.truncate_bytes / page_size, INT_MAX));
  // A WAL left long by the set-up (a built index) or by an earlier process
  // is copied, and truncated when past the bound, before the first request.
  Checkpoint();
  thread_ = std::thread([this] { Run(); });
}

SqliteCheckpointer::~SqliteCheckpointer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  sqlite3_close_v2(connection_);
}

void SqliteCheckpointer::Take(sqlite3* connection) { sqlite3_wal_hook(connection, &AfterCommit, this); }

// Called by SQLite in the committing thread, after the commit, with the
// write lock released: it must cost that thread next to nothing.
int SqliteCheckpointer::AfterCommit(void* self, sqlite3* connection, const char*, int pages) {
  auto* checkpointer = static_cast<SqliteCheckpointer*>(self);
  if (checkpointer->NoteCommit(pages)) checkpointer->CheckpointHere(connection, pages);
  return SQLITE_OK;
}

// A stream of commits with no pause may keep the thread from ever copying
// the whole WAL or taking the write lock to truncate it. Past twice the
// truncation bound the committing connection copies the WAL itself, as
// SQLite's automatic checkpoint would: that commit pays for the copy, but
// the WAL stays bounded. One that finds another checkpoint under way
// leaves it to the next commit.
void SqliteCheckpointer::CheckpointHere(sqlite3* connection, int pages) {
  DatabaseStatistics::Add(statistics_.commit_checkpoints);
  spdlog::info("The write-ahead log {} has {} pages: the thread could not keep up, a commit copies it",
               wal_path_.string(), pages);
  sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

bool SqliteCheckpointer::NoteCommit(int pages) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    // A WAL shorter than what was copied has been started afresh.
    if (pages < copied_pages_) copied_pages_ = 0;
    pending_pages_ = pages - copied_pages_;
    wake = !written_ || pending_pages_ >= bounds_.passive_pages;
    written_ = true;
  }
  if (wake) wake_.notify_one();
  return pages >= committer_pages_;
}

bool SqliteCheckpointer::WaitForWork(std::unique_lock<std::mutex>& lock) {
  const auto past_bound = [this] { return stopping_ || pending_pages_ >= bounds_.passive_pages; };
  wake_.wait(lock, [this] { return stopping_ || written_; });
  if (!past_bound()) wake_.wait_for(lock, bounds_.after_writes, past_bound);
  return !stopping_;
}

void SqliteCheckpointer::Run() {
  std::unique_lock lock(mutex_);
  while (WaitForWork(lock)) {
    written_ = false;
    pending_pages_ = 0;
    lock.unlock();
    Checkpoint();
    lock.lock();
  }
}

// The first commit into a WAL started afresh writes the WAL's header and
// waits for the disk to keep it (an fsync): made here, by rewriting the
// user version unchanged, so that no request's commit waits for it. A
// writer in the way (busy at once) does it instead, as before.
void SqliteCheckpointer::StartWalAfresh() {
  if (sqlite3_exec(connection_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
  const long long version = UserVersion(connection_);
  const std::string rewrite = "PRAGMA user_version=" + std::to_string(version);
  if (version < 0 || sqlite3_exec(connection_, rewrite.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(connection_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

bool SqliteCheckpointer::WalPastTruncateBound() const {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(wal_path_, error);
  return !error && size > bounds_.truncate_bytes;
}

// Busy (another checkpoint under way, or a truncation that readers or a
// writer held off) and any other failure leave the WAL as it was: marked
// written, it is tried again a while later.
void SqliteCheckpointer::Checkpoint() {
  const bool truncate = WalPastTruncateBound();
  int log_pages = 0;
  int copied_pages = 0;
  const int rc = sqlite3_wal_checkpoint_v2(connection_, nullptr,
                                           truncate ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE,
                                           &log_pages, &copied_pages);
  const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
  if (rc != SQLITE_OK && !busy) {
    spdlog::warn("Checkpoint of {} failed: {}", wal_path_.string(), sqlite3_errmsg(connection_));
  } else if (truncate) {
    spdlog::info("The write-ahead log {} was longer than {} bytes: {}", wal_path_.string(), bounds_.truncate_bytes,
                 busy ? "a reader or a writer was in the way, tried again later" : "copied and truncated");
  }
  // Copied whole: the next commit starts the WAL afresh.
  if (rc == SQLITE_OK && copied_pages == log_pages) StartWalAfresh();
  DatabaseStatistics::Add(statistics_.checkpoints);
  if (busy) DatabaseStatistics::Add(statistics_.busy_checkpoints);
  std::lock_guard lock(mutex_);
  if (rc == SQLITE_OK) copied_pages_ = copied_pages;
  // Pages a reader still needed stay in the WAL until a later copy.
  if (rc != SQLITE_OK || copied_pages < log_pages) written_ = true;
}

}  // namespace db
