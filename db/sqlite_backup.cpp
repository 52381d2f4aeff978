#include "db/sqlite_backup.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "db/database_error.h"
#include "db/database_url.h"

namespace db {
namespace {

// How long a step of the copy waits for a writer's lock before it gives up.
constexpr int kBusyTimeoutMs = 30000;

struct ConnectionCloser {
  void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

Connection Open(const std::filesystem::path& path, int flags) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  Connection connection(raw);
  if (rc != SQLITE_OK) {
    throw DatabaseError("Cannot open the database " + path.string() + ": " +
                        (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  }
  sqlite3_busy_timeout(connection.get(), kBusyTimeoutMs);
  return connection;
}

// The whole source into `target` in one step: one read transaction, one
// moment of the database.
void Copy(sqlite3* source, sqlite3* target) {
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
  if (backup == nullptr) throw DatabaseError(std::string("Backup failed: ") + sqlite3_errmsg(target));
  int rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) throw DatabaseError(std::string("Backup failed: ") + sqlite3_errstr(rc));
}

// The copy as a file of its own, without a journal beside it.
void Finish(sqlite3* target) {
  char* message = nullptr;
  if (sqlite3_exec(target, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &message) != SQLITE_OK) {
    std::string reason = message ? message : "unknown";
    sqlite3_free(message);
    throw DatabaseError("Backup failed: " + reason);
  }
}

}  // namespace

void BackUpSqlite(const std::string& url, const std::filesystem::path& out) {
  DatabaseUrl parsed = ParseDatabaseUrl(url);
  if (parsed.backend != Backend::kSqlite) {
    throw DatabaseError(
        "A MariaDB database is backed up with mariadb-dump --single-transaction (see the README's Backups), "
        "not by this command");
  }
  if (parsed.path == ":memory:") throw DatabaseError("An in-memory database has nothing to back up");
  if (std::filesystem::exists(out)) throw DatabaseError("Backup refused: " + out.string() + " exists already");
  const std::filesystem::path scratch = out.string() + ".partial-" + std::to_string(::getpid());
  std::filesystem::remove(scratch);
  try {
    Connection source = Open(parsed.path, SQLITE_OPEN_READONLY);
    {
      Connection target = Open(scratch, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      Copy(source.get(), target.get());
      Finish(target.get());
    }
    // link() never replaces: an `out` made meanwhile is kept, and refused.
    if (::link(scratch.c_str(), out.c_str()) != 0) {
      int error = errno;
      throw DatabaseError("Backup refused: " + out.string() + ": " + std::strerror(error));
    }
  } catch (...) {
    std::filesystem::remove(scratch);
    throw;
  }
  std::filesystem::remove(scratch);
}

}  // namespace db
