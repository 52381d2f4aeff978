#include "db/sqlite_task_reads.h"

#include <sqlite3.h>

#include <charconv>
#include <system_error>
#include <utility>

#include "db/sqlite_reader.h"

namespace db {
namespace {

// A flag as the driver's road reads it: a stored number, NULL as unset, and
// a text only when it is a whole number.
bool FlagValue(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: return false;
    case SQLITE_INTEGER: return sqlite3_column_int64(statement, column) != 0;
    default: break;
  }
  const char* begin = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  const char* end = begin + sqlite3_column_bytes(statement, column);
  if (begin != end && *begin == '+') ++begin;
  long long value = 0;
  auto [stop, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || stop != end || begin == end) throw SqliteReadError(SQLITE_MISMATCH, "Cannot convert data");
  return value != 0;
}

// The row the statement stands on, made as `plan` says (see PageBinding),
// into `row`, whose texts' storage is reused.
void FillRow(sqlite3_stmt* statement, const PageColumns& plan, long long id, std::vector<std::string>& row) {
  using Kind = PageColumns::Kind;
  const std::vector<Kind>& kinds = plan.kinds();
  row.resize(kinds.size());
  int next = 1;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    std::string& text = row[i];
    switch (kinds[i]) {
      case Kind::kUnknown:
        text.clear();
        break;
      case Kind::kId: {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
        text.assign(digits, static_cast<std::size_t>(end - digits));
        break;
      }
      case Kind::kText: {
        // NULL gives no text: an empty one.
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, next));
        if (value == nullptr) {
          text.clear();
        } else {
          text.assign(value, static_cast<std::size_t>(sqlite3_column_bytes(statement, next)));
        }
        ++next;
        break;
      }
      case Kind::kFlag:
        text.assign(FlagValue(statement, next) ? "True" : "False");
        ++next;
        break;
    }
  }
}

}  // namespace

SqlitePageRead::SqlitePageRead(const std::vector<std::size_t>& columns)
    : plan_(columns), text_(plan_.SelectText() + kPageBelowTail) {}

void SqlitePageRead::Run(SqliteReader& reader, long long upper, long long limit, long long skip,
                         TaskPage& out) const {
  sqlite3_stmt* statement = reader.Statement(text_);
  StatementReset done(statement);
  reader.Bind(statement, 1, upper);
  reader.Bind(statement, 2, limit);
  reader.Bind(statement, 3, skip);
  out.ids.clear();
  ReservePage(out, limit);
  std::size_t filled = 0;
  while (reader.Step(statement)) {
    out.ids.push_back(sqlite3_column_int64(statement, 0));
    if (filled == out.rows.size()) out.rows.emplace_back();
    FillRow(statement, plan_, out.ids.back(), out.rows[filled++]);
  }
  out.rows.resize(filled);
}

long long SqliteChangeStamp(SqliteReader& reader) {
  sqlite3_stmt* statement = reader.Statement(kSqliteStampText);
  StatementReset done(statement);
  return reader.Step(statement) ? sqlite3_column_int64(statement, 0) : 0;
}

StampedTaskPage SqliteStampedPage(SqliteReader& reader, const SqlitePageRead& read, std::optional<long long> known,
                                  long long upper, long long limit, long long skip, TaskPage* reuse) {
  StampedTaskPage result;
  sqlite3_stmt* stamp = reader.Statement(kSqliteStampText);
  // Reset last: while the stamp's statement stands on its row, the
  // connection's read of the database stays open, and the page's statement
  // reads within that same read (no transaction of its own to begin).
  StatementReset done(stamp);
  result.stamp = reader.Step(stamp) ? sqlite3_column_int64(stamp, 0) : 0;
  if (known && *known == *result.stamp) return result;
  read.Run(reader, upper, limit, skip, result.page.emplace(reuse != nullptr ? std::move(*reuse) : TaskPage()));
  return result;
}

}  // namespace db
