/*
 * Runs one prepared statement on a MySQL connection of its own and hands out the result row by
 * row. The constructor does all the set-up, from connecting to binding the result buffers. Next
 * then has the client library fill cells_ through the addresses held in binds_, and Text and
 * Integer read the current row from those cells, so Next must have returned true before either is
 * called. The result is not stored on the client side, so the connection stays busy with it while
 * rows remain. Failures come out as DatabaseError.
 */
#include "db/mysql/mysql_task_walk.h"

#include <mysql.h>

#include <algorithm>
#include <string>

#include "db/database.h"
#include "db/database_error.h"
#include "db/database_url.h"
#include "db/integer_text.h"

namespace db {
namespace {

// MySQL's binary protocol: integers arrive as integers, texts into buffers
// of the walk's own that grow to the longest text seen, rows one at a time.
class MysqlTaskWalk : public TaskWalk {
 public:
  MysqlTaskWalk(const DatabaseUrl& url, const DatabaseOptions& options, const std::string& text,
                const std::vector<bool>& integer, long long bound)
      : integer_(integer), bound_(bound), binds_(integer.size()), cells_(integer.size()) {
    Connect(url, options);
    statement_ = mysql_stmt_init(connection_);
    if (!statement_) Fail("Database error");
    if (mysql_stmt_prepare(statement_, text.c_str(), text.size()) != 0) FailStatement();
    // The zeroed rest of the structure means a signed, non-NULL value. The library reads bound_
    // through this address when the statement is executed.
    MYSQL_BIND parameter{};
    parameter.buffer_type = MYSQL_TYPE_LONGLONG;
    parameter.buffer = &bound_;
    if (mysql_stmt_bind_param(statement_, &parameter) != 0) FailStatement();
    if (mysql_stmt_execute(statement_) != 0) FailStatement();
    for (std::size_t i = 0; i < integer_.size(); ++i) BindCell(i);
    if (mysql_stmt_bind_result(statement_, binds_.data()) != 0) FailStatement();
  }
  ~MysqlTaskWalk() override {
    // The statement goes first, while the connection it belongs to still exists.
    if (statement_) mysql_stmt_close(statement_);
    mysql_close(connection_);
  }

  bool Next() override {
    const int result = mysql_stmt_fetch(statement_);
    if (result == MYSQL_NO_DATA) return false;
    if (result == 1) FailStatement();
    // The row has arrived, but at least one value did not fit its cell, so it is completed before
    // the caller sees it.
    if (result == MYSQL_DATA_TRUNCATED) FetchLongTexts();
    return true;
  }

  // The view points into the cell, so it holds only until the following Next overwrites or moves
  // the buffer. NULL gives an empty view, the same as an empty text.
  std::string_view Text(std::size_t index) override {
    Cell& cell = cells_[index];
    if (cell.is_null) return {};
    if (IsInteger(index)) {
      // A number column's text is not bound to the result, so it is free to hold the digits.
      cell.text = std::to_string(cell.integer);
      return cell.text;
    }
    // The buffer never shrinks: after a 300-byte text, a 10-byte one leaves older bytes behind it,
    // so length marks the end, not text.size().
    return std::string_view(cell.text.data(), cell.length);
  }

  // NULL reads as 0. A text column is parsed, and throws DatabaseError when it holds anything but
  // a number.
  long long Integer(std::size_t index) override {
    const Cell& cell = cells_[index];
    if (cell.is_null) return 0;
    return IsInteger(index) ? cell.integer : IntegerText(std::string_view(cell.text.data(), cell.length));
  }

 private:
  struct Cell {
    // Starting size only; FetchLongTexts enlarges it when a value is longer.
    std::string text = std::string(256, '\0');
    long long integer = 0;
    // The value's full length as reported by the library, which exceeds text.size() when the value
    // was cut.
    unsigned long length = 0;
    my_bool is_null = 0;
    my_bool error = 0;
  };

  bool IsInteger(std::size_t index) const { return integer_[index]; }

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
      // Copied before the close, which frees the message with the handle. The last node's reason
      // is the one reported.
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
    for (std::size_t i = 0; i < integer_.size(); ++i) {
      Cell& cell = cells_[i];
      if (IsInteger(i) || cell.is_null || cell.length <= cell.text.size()) continue;
      cell.text.resize(cell.length);
      // Resizing may move the buffer, so its address and size are bound anew. With a 300-byte
      // value in a 256-byte cell, buffer_length goes from 256 to 300.
      BindCell(i);
      if (mysql_stmt_fetch_column(statement_, &binds_[i], static_cast<unsigned>(i), 0) != 0) FailStatement();
      grown = true;
    }
    // The library works from its own copy of the binds, so without this the next fetch would write
    // to the old buffer addresses.
    if (grown && mysql_stmt_bind_result(statement_, binds_.data()) != 0) FailStatement();
  }

  [[noreturn]] void Fail(const std::string& what) { throw DatabaseError(what + ": " + mysql_error(connection_)); }
  [[noreturn]] void FailStatement() { throw DatabaseError(std::string("Database error: ") + mysql_stmt_error(statement_)); }

  std::vector<bool> integer_;
  long long bound_;
  MYSQL* connection_ = nullptr;
  MYSQL_STMT* statement_ = nullptr;
  // Holds pointers into cells_; both vectors get their size in the constructor and must not be
  // resized afterwards.
  std::vector<MYSQL_BIND> binds_;
  std::vector<Cell> cells_;
};

}  // namespace

// Returns with the statement already executed and no row fetched yet; connection and statement
// errors are thrown from here.
std::unique_ptr<TaskWalk> OpenMysqlTaskWalk(const DatabaseUrl& url, const DatabaseOptions& options,
                                            const std::string& statement, const std::vector<bool>& integer,
                                            long long bound) {
  return std::make_unique<MysqlTaskWalk>(url, options, statement, integer, bound);
}

}  // namespace db
