/*
 * Streams the tasks with ids up to a bound, newest first, one row per step. OpenTaskWalk picks the
 * backend: MySQL gets the shared statement text through its driver, an SQLite file gets a
 * SqliteTaskWalk with its own read-only connection. Next must have returned true before Text or
 * Integer reads the current row.
 */
#include "db/task_walk.h"

#include <sqlite3.h>

#include <string>

#include "db/database.h"
#include "db/database_error.h"
#include "db/integer_text.h"
#include "db/mysql_driver.h"
#include "db/task_schema.h"

namespace db {
namespace {

std::string WalkStatement(const std::vector<std::size_t>& columns, std::string_view placeholder) {
  return "SELECT " + TaskColumnList(columns) + " FROM zhoubao WHERE id <= " + std::string(placeholder) +
         " ORDER BY id DESC";
}

class SqliteTaskWalk : public TaskWalk {
 public:
  SqliteTaskWalk(const std::string& path, std::chrono::seconds busy_timeout, const std::vector<std::size_t>& columns,
                 long long bound) {
    if (sqlite3_open_v2(path.c_str(), &connection_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      Fail("Cannot open the database for the export");
    }
    // SQLite takes milliseconds: 5 seconds become 5000.
    sqlite3_busy_timeout(connection_, static_cast<int>(busy_timeout.count() * 1000));
    const std::string text = WalkStatement(columns, "?1");
    Check(sqlite3_prepare_v2(connection_, text.c_str(), -1, &statement_, nullptr));
    Check(sqlite3_bind_int64(statement_, 1, bound));
  }
  // The statement goes first: sqlite3_close refuses to close a connection that still has an
  // unfinalized one.
  ~SqliteTaskWalk() override {
    sqlite3_finalize(statement_);
    sqlite3_close(connection_);
  }

  bool Next() override {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result != SQLITE_DONE) Fail("Database error");
    return false;
  }

  std::string_view Text(std::size_t index) override {
    const int column = static_cast<int>(index);
    // The text is fetched before its length, since fetching may convert the value and so change
    // the byte count.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string_view();
  }

  long long Integer(std::size_t index) override {
    const int column = static_cast<int>(index);
    // SQLite types each value, not the column, so an integer column may hold text; that goes
    // through IntegerText.
    switch (sqlite3_column_type(statement_, column)) {
      case SQLITE_NULL: return 0;
      case SQLITE_INTEGER: return sqlite3_column_int64(statement_, column);
      default: return IntegerText(Text(index));
    }
  }

 private:
  void Check(int result) {
    if (result != SQLITE_OK) Fail("Database error");
  }
  // A failed open normally still leaves a handle that carries the message; it is null only when
  // SQLite could not allocate one.
  [[noreturn]] void Fail(const std::string& what) {
    throw DatabaseError(what + ": " + (connection_ ? sqlite3_errmsg(connection_) : "out of memory"));
  }

  sqlite3* connection_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

std::unique_ptr<TaskWalk> OpenTaskWalk(const Database& database, const std::vector<std::size_t>& columns,
                                       long long bound) {
  const DatabaseUrl& url = database.url();
  const DatabaseOptions options = database.OptionsForOwnConnection();
  if (url.backend == Backend::kMysql) {
    // One flag per walked column, in the order of `columns`, whose positions must exist in
    // kTaskSchema.
    std::vector<bool> integer;
    for (std::size_t column : columns) integer.push_back(kTaskSchema[column].kind != TaskValueKind::kText);
    return Mysql().OpenWalk(url, options, WalkStatement(columns, "?"), integer, bound);
  }
  // An in-memory database belongs to its connection; opening the name again would give a separate,
  // empty one.
  if (url.path == ":memory:") return nullptr;
  return std::make_unique<SqliteTaskWalk>(url.path, options.sqlite_busy_timeout, columns, bound);
}

}  // namespace db
