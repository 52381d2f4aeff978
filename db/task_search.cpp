#include "db/task_search.h"

#include <soci/soci.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "db/database.h"
#include "db/task_find_index.h"
#include "db/task_find_text.h"
#include "db/task_schema.h"

namespace db {
namespace {

// "INSTR(LOWER(a), needle) > 0 OR ...", the needle already lowered, each
// column named after `table`: SQLite's LOWER folds ASCII letters only, as the
// grid's own comparison does; on MySQL the texts are compared byte for byte
// after LOWER, not by the column's accent-blind collation.
std::string Condition(const std::vector<std::size_t>& columns, bool mysql, const std::string& needle,
                      const std::string& table = "") {
  std::string condition;
  for (std::size_t index : columns) {
    const TaskColumn& column = kTaskSchema.at(index);
    const std::string name = table + std::string(column.name);
    std::string value = column.kind == TaskValueKind::kText ? name : "CAST(" + name + (mysql ? " AS CHAR)" : " AS TEXT)");
    if (!condition.empty()) condition += " OR ";
    condition += "INSTR(LOWER(" + value + ")" + (mysql ? " COLLATE utf8mb4_bin" : "") + ", " + needle + ") > 0";
  }
  return condition;
}

// Whether the find index can answer: a text long enough for its trigrams, in
// columns it holds.
bool IndexAnswers(const std::vector<std::size_t>& columns, std::string_view text) {
  const std::vector<std::size_t>& indexed = TaskFindIndexColumns();
  return Utf8Length(text) >= kTaskFindIndexMinLength &&
         std::all_of(columns.begin(), columns.end(), [&](std::size_t column) {
           return std::find(indexed.begin(), indexed.end(), column) != indexed.end();
         });
}

// The index's candidates, newest first from the bound, each confirmed by the
// scan's own condition: the index folds the case of more letters than ASCII,
// and the find must match exactly what the scan matches.
std::string IndexStatement(const std::vector<std::size_t>& columns) {
  return "SELECT z.id FROM zhoubao_find f CROSS JOIN zhoubao z ON z.id = f.rowid "
         "WHERE f.zhoubao_find MATCH ?3 AND f.rowid <= ?2 AND (" +
         Condition(columns, false, "LOWER(?1)", "z.") + ") ORDER BY f.rowid DESC LIMIT 1";
}

// Whether the find texts hold exactly the fields searched.
bool SearchesFindTexts(const std::vector<std::size_t>& columns) {
  std::vector<std::size_t> searched = columns;
  std::sort(searched.begin(), searched.end());
  searched.erase(std::unique(searched.begin(), searched.end()), searched.end());
  return searched == TaskFindIndexColumns();
}

// MariaDB's own bound on the statement that follows.
std::string TimeBound(std::chrono::milliseconds limit) {
  return "SET STATEMENT max_statement_time=" +
         std::to_string(static_cast<double>(std::max<long long>(limit.count(), 1)) / 1000.0) + " FOR ";
}

bool IsStatementTimeout(const DatabaseError& error) {
  return std::string(error.what()).find("max_statement_time") != std::string::npos;
}

std::optional<long long> FindOnSqlite(const std::string& path, const std::string& statement, std::string_view text,
                                      const std::string& index_query, long long upper,
                                      std::chrono::milliseconds limit) {
  sqlite3* connection = nullptr;
  sqlite3_stmt* query = nullptr;
  auto close = [&] {
    sqlite3_finalize(query);
    sqlite3_close(connection);
  };
  if (sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(connection, statement.c_str(), -1, &query, nullptr) != SQLITE_OK) {
    const std::string reason = connection ? sqlite3_errmsg(connection) : "out of memory";
    close();
    throw DatabaseError("Database error: " + reason);
  }
  sqlite3_busy_timeout(connection, static_cast<int>(limit.count()));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Asked every few thousand steps of the scan: past the deadline it stops.
  sqlite3_progress_handler(
      connection, 4000,
      [](void* end) { return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(end) ? 1 : 0; },
      const_cast<std::chrono::steady_clock::time_point*>(&deadline));
  sqlite3_bind_text(query, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(query, 2, upper);
  if (!index_query.empty()) {
    sqlite3_bind_text(query, 3, index_query.data(), static_cast<int>(index_query.size()), SQLITE_TRANSIENT);
  }
  const int result = sqlite3_step(query);
  std::optional<long long> found;
  if (result == SQLITE_ROW) found = sqlite3_column_int64(query, 0);
  const std::string reason = sqlite3_errmsg(connection);
  close();
  if (result == SQLITE_INTERRUPT) throw TaskSearchTimeout("Database error: the search took too long");
  if (result != SQLITE_ROW && result != SQLITE_DONE) throw DatabaseError("Database error: " + reason);
  return found;
}

// Runs `query`, which fetches one id or none into its two targets, on the
// pool (a MySQL database, or SQLite in memory); a MySQL statement stopped by
// its time bound throws TaskSearchTimeout.
template <typename Query>
std::optional<long long> FindOnPool(const Database& database, Query query) {
  long long id = 0;
  soci::indicator got = soci::i_null;
  try {
    database.Run([&](soci::session& sql) {
      query(sql, id, got);
      if (!sql.got_data()) got = soci::i_null;
    });
  } catch (const DatabaseError& error) {
    if (database.backend() == Backend::kMysql && IsStatementTimeout(error)) {
      throw TaskSearchTimeout("Database error: the search took too long");
    }
    throw;
  }
  if (got == soci::i_null) return std::nullopt;
  return id;
}

}  // namespace

std::optional<long long> FindTask(const Database& database, const std::vector<std::size_t>& columns,
                                  std::string_view text, long long upper, std::chrono::milliseconds limit) {
  if (columns.empty()) return std::nullopt;
  const bool mysql = database.backend() == Backend::kMysql;
  if (!mysql && database.url().path != ":memory:") {
    if (IndexAnswers(columns, text)) {
      return FindOnSqlite(database.url().path, IndexStatement(columns), text, TaskFindIndexQuery(columns, text),
                          upper, limit);
    }
    return FindOnSqlite(database.url().path,
                        "SELECT id FROM zhoubao WHERE id <= ?2 AND (" + Condition(columns, false, "LOWER(?1)") +
                            ") ORDER BY id DESC LIMIT 1",
                        text, "", upper, limit);
  }
  if (mysql && database.has_find_text() && SearchesFindTexts(columns) && FindTextAnswers(text)) {
    const std::string needle(text);
    return FindOnPool(database, [&](soci::session& sql, long long& id, soci::indicator& got) {
      sql << TimeBound(limit) + FindTextStatement(), soci::into(id, got), soci::use(upper, "u"),
          soci::use(needle, "t"), soci::use(upper, "u2"), soci::use(needle, "t2");
    });
  }
  // The needle is bound once, lowered in a one-row table of its own.
  const std::string statement =
      std::string(mysql ? TimeBound(limit) : "") +
      // Down the primary key from the bound, stopping at the first match.
      "SELECT id FROM zhoubao, (SELECT LOWER(:t)" + (mysql ? " COLLATE utf8mb4_bin" : "") +
      " AS needle) AS q WHERE id <= :u AND (" + Condition(columns, mysql, "q.needle") + ") ORDER BY id DESC LIMIT 1";
  const std::string needle(text);
  return FindOnPool(database, [&](soci::session& sql, long long& id, soci::indicator& got) {
    sql << statement, soci::into(id, got), soci::use(needle, "t"), soci::use(upper, "u");
  });
}

long long CountTasksBetween(const Database& database, long long lower, long long upper) {
  long long count = 0;
  database.Run([&](soci::session& sql) {
    sql << "SELECT COUNT(*) FROM zhoubao WHERE id > :l AND id <= :u", soci::into(count), soci::use(lower, "l"),
        soci::use(upper, "u");
  });
  return count;
}

std::optional<long long> TaskIdAbove(const Database& database, long long id, long long steps) {
  if (steps <= 0) return id;
  long long found = 0;
  soci::indicator got = soci::i_null;
  const long long skip = steps - 1;
  database.Run([&](soci::session& sql) {
    sql << "SELECT id FROM zhoubao WHERE id > :id ORDER BY id LIMIT 1 OFFSET :k", soci::into(found, got),
        soci::use(id, "id"), soci::use(skip, "k");
  });
  if (got == soci::i_null) return std::nullopt;
  return found;
}

}  // namespace db
