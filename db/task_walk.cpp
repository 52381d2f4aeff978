#include "db/task_walk.h"

#include <mysql.h>
#include <sqlite3.h>

#include <charconv>
#include <string>
#include <system_error>

#include "db/database.h"
#include "db/database_error.h"
#include "db/task_schema.h"

namespace db {
namespace {

std::string WalkStatement(const std::vector<std::size_t>& columns, std::string_view placeholder) {
  return "SELECT " + TaskColumnList(columns) + " FROM zhoubao WHERE id <= " + std::string(placeholder) +
         " ORDER BY id DESC";
}

// A number stored as text (SQLite keeps what it was given): decimal digits
// with an optional sign, else the read fails as the pool's reads do.
long long IntegerText(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  long long value = 0;
  auto [stop, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || stop != end || begin == end) throw DatabaseError("Database error: Cannot convert data");
  return value;
}

class SqliteTaskWalk : public TaskWalk {
 public:
  SqliteTaskWalk(const std::string& path, std::chrono::seconds busy_timeout, const std::vector<std::size_t>& columns,
                 long long bound) {
    if (sqlite3_open_v2(path.c_str(), &connection_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      Fail("Cannot open the database for the export");
    }
    sqlite3_busy_timeout(connection_, static_cast<int>(busy_timeout.count() * 1000));
    const std::string text = WalkStatement(columns, "?1");
    Check(sqlite3_prepare_v2(connection_, text.c_str(), -1, &statement_, nullptr));
    Check(sqlite3_bind_int64(statement_, 1, bound));
  }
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
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string_view();
  }

  long long Integer(std::size_t index) override {
    const int column = static_cast<int>(index);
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
  [[noreturn]] void Fail(const std::string& what) {
    throw DatabaseError(what + ": " + (connection_ ? sqlite3_errmsg(connection_) : "out of memory"));
  }

  sqlite3* connection_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

// MySQL's binary protocol: integers arrive as integers, texts into buffers
// of the walk's own that grow to the longest text seen, rows one at a time.
class MysqlTaskWalk : public TaskWalk {
 public:
  MysqlTaskWalk(const DatabaseUrl& url, const DatabaseOptions& options, const std::vector<std::size_t>& columns,
                long long bound)
      : columns_(columns), bound_(bound), binds_(columns.size()), cells_(columns.size()) {
    Connect(url, options);
    statement_ = mysql_stmt_init(connection_);
    if (!statement_) Fail("Database error");
    const std::string text = WalkStatement(columns, "?");
    if (mysql_stmt_prepare(statement_, text.c_str(), text.size()) != 0) FailStatement();
    MYSQL_BIND parameter{};
    parameter.buffer_type = MYSQL_TYPE_LONGLONG;
    parameter.buffer = &bound_;
    if (mysql_stmt_bind_param(statement_, &parameter) != 0) FailStatement();
    if (mysql_stmt_execute(statement_) != 0) FailStatement();
    for (std::size_t i = 0; i < columns_.size(); ++i) BindCell(i);
    if (mysql_stmt_bind_result(statement_, binds_.data()) != 0) FailStatement();
  }
  ~MysqlTaskWalk() override {
    if (statement_) mysql_stmt_close(statement_);
    mysql_close(connection_);
  }

  bool Next() override {
    const int result = mysql_stmt_fetch(statement_);
    if (result == MYSQL_NO_DATA) return false;
    if (result == 1) FailStatement();
    if (result == MYSQL_DATA_TRUNCATED) FetchLongTexts();
    return true;
  }

  std::string_view Text(std::size_t index) override {
    Cell& cell = cells_[index];
    if (cell.is_null) return {};
    if (IsInteger(index)) {
      cell.text = std::to_string(cell.integer);
      return cell.text;
    }
    return std::string_view(cell.text.data(), cell.length);
  }

  long long Integer(std::size_t index) override {
    const Cell& cell = cells_[index];
    if (cell.is_null) return 0;
    return IsInteger(index) ? cell.integer : IntegerText(std::string_view(cell.text.data(), cell.length));
  }

 private:
  struct Cell {
    std::string text = std::string(256, '\0');
    long long integer = 0;
    unsigned long length = 0;
    my_bool is_null = 0;
    my_bool error = 0;
  };

  bool IsInteger(std::size_t index) const { return kTaskSchema[columns_[index]].kind != TaskValueKind::kText; }

  void Connect(const DatabaseUrl& url, const DatabaseOptions& options) {
    std::string reason = "no node";
    for (const DatabaseNode& node : url.nodes) {
      connection_ = mysql_init(nullptr);
      if (!connection_) throw DatabaseError("Cannot open the database for the export: out of memory");
      const unsigned connect = static_cast<unsigned>(std::max<long long>(options.connect_timeout.count(), 1));
      const unsigned read = static_cast<unsigned>(std::max<long long>(options.read_timeout.count(), 1));
      const unsigned write = static_cast<unsigned>(std::max<long long>(options.write_timeout.count(), 1));
      mysql_options(connection_, MYSQL_OPT_CONNECT_TIMEOUT, &connect);
      mysql_options(connection_, MYSQL_OPT_READ_TIMEOUT, &read);
      mysql_options(connection_, MYSQL_OPT_WRITE_TIMEOUT, &write);
      mysql_options(connection_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
      if (mysql_real_connect(connection_, node.host.c_str(), url.user.c_str(),
                             options.password.empty() ? nullptr : options.password.c_str(), url.database.c_str(),
                             static_cast<unsigned>(node.port), nullptr, 0)) {
        return;
      }
      reason = mysql_error(connection_);
      mysql_close(connection_);
      connection_ = nullptr;
    }
    throw DatabaseError("Cannot open the database for the export: " + reason);
  }

  void BindCell(std::size_t index) {
    MYSQL_BIND& bind = binds_[index];
    Cell& cell = cells_[index];
    bind = MYSQL_BIND{};
    bind.is_null = &cell.is_null;
    bind.length = &cell.length;
    bind.error = &cell.error;
    if (IsInteger(index)) {
      bind.buffer_type = MYSQL_TYPE_LONGLONG;
      bind.buffer = &cell.integer;
    } else {
      bind.buffer_type = MYSQL_TYPE_STRING;
      bind.buffer = cell.text.data();
      bind.buffer_length = cell.text.size();
    }
  }

  // A text longer than its buffer: the buffer grows and the text is fetched
  // again whole; the next rows are read into the grown buffers.
  void FetchLongTexts() {
    bool grown = false;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      Cell& cell = cells_[i];
      if (IsInteger(i) || cell.is_null || cell.length <= cell.text.size()) continue;
      cell.text.resize(cell.length);
      BindCell(i);
      if (mysql_stmt_fetch_column(statement_, &binds_[i], static_cast<unsigned>(i), 0) != 0) FailStatement();
      grown = true;
    }
    if (grown && mysql_stmt_bind_result(statement_, binds_.data()) != 0) FailStatement();
  }

  [[noreturn]] void Fail(const std::string& what) { throw DatabaseError(what + ": " + mysql_error(connection_)); }
  [[noreturn]] void FailStatement() { throw DatabaseError(std::string("Database error: ") + mysql_stmt_error(statement_)); }

  std::vector<std::size_t> columns_;
  long long bound_;
  MYSQL* connection_ = nullptr;
  MYSQL_STMT* statement_ = nullptr;
  std::vector<MYSQL_BIND> binds_;
  std::vector<Cell> cells_;
};

}  // namespace

std::unique_ptr<TaskWalk> OpenTaskWalk(const Database& database, const std::vector<std::size_t>& columns,
                                       long long bound) {
  const DatabaseUrl& url = database.url();
  const DatabaseOptions options = database.OptionsForOwnConnection();
  if (url.backend == Backend::kMysql) return std::make_unique<MysqlTaskWalk>(url, options, columns, bound);
  if (url.path == ":memory:") return nullptr;
  return std::make_unique<SqliteTaskWalk>(url.path, options.sqlite_busy_timeout, columns, bound);
}

}  // namespace db
