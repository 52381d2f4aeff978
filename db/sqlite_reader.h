#pragma once
// A read-only SQLite connection of the database layer's own, opened on the
// pool's database file beside each pooled connection and closed with it. A
// page view steps its few prepared statements here directly: reading the
// values through the pooled connection's driver, one conversion per value,
// cost as much as SQLite's own work. It reads only: every statement it runs
// begins a read of the latest committed state (WAL), whoever wrote it.
#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// A failure of SQLite on the reader: its result code and SQLite's message.
class SqliteReadError : public std::runtime_error {
 public:
  SqliteReadError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }
  // Another connection held the lock past the busy timeout.
  bool busy() const;

 private:
  int code_;
};

class SqliteReader {
 public:
  // Opens `path` read-only, waiting up to `busy_timeout` for another
  // connection's lock; `map_file` reads through a mapping of the file as the
  // pool's connections do. Throws SqliteReadError.
  SqliteReader(const std::string& path, std::chrono::milliseconds busy_timeout, bool map_file);
  // Finalises its statements and closes the connection.
  ~SqliteReader();
  SqliteReader(const SqliteReader&) = delete;
  SqliteReader& operator=(const SqliteReader&) = delete;

  // The statement of `text`, prepared on its first use and kept (a few
  // texts at most: the kept ones are all finalised when a new one would
  // pass the bound, except those stepped and not yet reset). Its bindings as
  // left by the last use. Throws SqliteReadError.
  sqlite3_stmt* Statement(std::string_view text);

  // Steps `statement`: true on a row, false at its end. Throws
  // SqliteReadError (the statement is then reset).
  bool Step(sqlite3_stmt* statement);
  // Binds a number to the 1-based parameter `index`. Throws SqliteReadError.
  void Bind(sqlite3_stmt* statement, int index, long long value);

 private:
  [[noreturn]] void Fail(int code) const;

  struct Prepared {
    std::string text;
    sqlite3_stmt* statement;
  };
  static constexpr std::size_t kMaxStatements = 8;

  void FinaliseAll();
  // Every statement but those in use (stepped, not reset).
  void FinaliseIdle();

  sqlite3* connection_ = nullptr;
  std::vector<Prepared> statements_;
};

// Resets a stepped statement when the scope ends however it ends: a
// statement left on a row would keep its read of that state of the table open.
class StatementReset {
 public:
  explicit StatementReset(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementReset();
  StatementReset(const StatementReset&) = delete;
  StatementReset& operator=(const StatementReset&) = delete;

 private:
  sqlite3_stmt* statement_;
};

}  // namespace db
