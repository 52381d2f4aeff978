/*
 * Runs read-only queries over one SQLite connection and keeps the prepared statements for reuse,
 * keyed by their SQL text. A caller gets a statement, binds integers, steps until false and resets
 * it, which StatementReset does at scope end. Failures of opening, preparing, binding and stepping
 * are thrown as SqliteReadError.
 */
#include "db/sqlite_reader.h"

#include <sqlite3.h>

#include <string>
#include <utility>

namespace db {

// Extended codes carry the primary code in the low byte: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff is 5,
// SQLITE_BUSY.
bool SqliteReadError::busy() const {
  const int primary = code_ & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

SqliteReader::SqliteReader(const std::string& path, std::chrono::milliseconds busy_timeout, bool map_file) {
  const int rc = sqlite3_open_v2(path.c_str(), &connection_, SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) {
    // Copied before the close, which frees SQLite's text; the destructor does not run when a
    // constructor throws.
    const std::string message = connection_ != nullptr ? sqlite3_errmsg(connection_) : sqlite3_errstr(rc);
    sqlite3_close_v2(connection_);
    throw SqliteReadError(rc, message);
  }
  sqlite3_busy_timeout(connection_, static_cast<int>(busy_timeout.count()));
  if (map_file) {
    const int mapped = sqlite3_exec(connection_, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
    if (mapped != SQLITE_OK) {
      const std::string message = sqlite3_errmsg(connection_);
      sqlite3_close_v2(connection_);
      throw SqliteReadError(mapped, message);
    }
  }
}

SqliteReader::~SqliteReader() {
  FinaliseAll();
  sqlite3_close_v2(connection_);
}

void SqliteReader::FinaliseAll() {
  for (Prepared& prepared : statements_) sqlite3_finalize(prepared.statement);
  statements_.clear();
}

// Statements still mid-run are kept, as a caller may be stepping them; so the cache can exceed
// kMaxStatements when all are busy.
void SqliteReader::FinaliseIdle() {
  std::vector<Prepared> busy;
  for (Prepared& prepared : statements_) {
    if (sqlite3_stmt_busy(prepared.statement) != 0) {
      busy.push_back(std::move(prepared));
    } else {
      sqlite3_finalize(prepared.statement);
    }
  }
  statements_ = std::move(busy);
}

// One text has one statement, so two runs of the same text cannot overlap. An idle statement's
// pointer may be finalised by a later call with new text.
sqlite3_stmt* SqliteReader::Statement(std::string_view text) {
  for (const Prepared& prepared : statements_) {
    if (prepared.text == text) return prepared.statement;
  }
  if (statements_.size() >= kMaxStatements) FinaliseIdle();
  sqlite3_stmt* statement = nullptr;
  const int rc = sqlite3_prepare_v3(connection_, text.data(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                                    &statement, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    Fail(rc);
  }
  statements_.push_back(Prepared{std::string(text), statement});
  return statement;
}

bool SqliteReader::Step(sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // A failed statement is reset so that it does not stay busy in the cache.
  sqlite3_reset(statement);
  Fail(rc);
}

void SqliteReader::Bind(sqlite3_stmt* statement, int index, long long value) {
  const int rc = sqlite3_bind_int64(statement, index, value);
  if (rc != SQLITE_OK) Fail(rc);
}

void SqliteReader::Fail(int code) const {
  // The connection's message when it has one for this failure, else the code's.
  const int last = sqlite3_extended_errcode(connection_);
  throw SqliteReadError((last & 0xff) == (code & 0xff) ? last : code,
                        (last & 0xff) == (code & 0xff) ? sqlite3_errmsg(connection_) : sqlite3_errstr(code));
}

StatementReset::~StatementReset() { sqlite3_reset(statement_); }

}  // namespace db
