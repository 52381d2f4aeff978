#include "db/schema.h"

#include <soci/soci.h>
#include <spdlog/spdlog.h>

#include <string>

#include "db/database_url.h"
#include "db/task_find_index.h"
#include "db/task_schema.h"

namespace db {
namespace {

constexpr const char* kSqliteTables[] = {
    "CREATE TABLE IF NOT EXISTS xs_user ("
    " uname TEXT NOT NULL UNIQUE,"
    " upass TEXT NOT NULL,"
    " ulevel TEXT,"
    " udate TEXT,"
    " uname_key TEXT)",
    "CREATE TABLE IF NOT EXISTS xs_loginlog ("
    " uname TEXT,"
    " ip TEXT,"
    " ontime TEXT)",
};

constexpr const char* kMysqlTables[] = {
    "CREATE TABLE IF NOT EXISTS xs_user ("
    " id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " uname VARCHAR(255) NOT NULL,"
    " upass VARCHAR(255) NOT NULL,"
    " ulevel VARCHAR(32),"
    " udate VARCHAR(32),"
    " uname_key VARCHAR(768) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL,"
    " UNIQUE KEY xs_user_uname_key (uname_key),"
    " KEY xs_user_uname (uname)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci",
    "CREATE TABLE IF NOT EXISTS xs_loginlog ("
    " id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " uname VARCHAR(255),"
    " ip VARCHAR(64),"
    " ontime VARCHAR(32)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci",
};

constexpr const char* kMysqlTableNames[] = {"xs_user", "xs_loginlog", "zhoubao"};

bool HasPrimaryKey(soci::session& sql, const std::string& table) {
  long long count = 0;
  sql << "SELECT COUNT(*) FROM information_schema.TABLE_CONSTRAINTS WHERE TABLE_SCHEMA = DATABASE() "
         "AND TABLE_NAME = :t AND CONSTRAINT_TYPE = 'PRIMARY KEY'",
      soci::into(count), soci::use(table, "t");
  return count > 0;
}

bool HasColumn(soci::session& sql, const std::string& table, const std::string& column) {
  long long count = 0;
  sql << "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
         "AND TABLE_NAME = :t AND COLUMN_NAME = :c",
      soci::into(count), soci::use(table, "t"), soci::use(column, "c");
  return count > 0;
}

void EnsurePrimaryKey(soci::session& sql, const std::string& table) {
  if (HasPrimaryKey(sql, table)) return;
  if (HasColumn(sql, table, "id")) {
    spdlog::warn("Table {} has no primary key; a database cluster cannot replicate it safely", table);
    return;
  }
  spdlog::warn("Table {} has no primary key; adding the column id as one", table);
  try {
    // The table name comes from the fixed list above, never from input.
    sql << "ALTER TABLE " + table + " ADD COLUMN id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY FIRST";
  } catch (const soci::soci_error& error) {
    // Another process starting at the same moment may have added it first.
    if (HasPrimaryKey(sql, table)) return;
    spdlog::warn("Table {} could not get a primary key: {}", table, error.get_error_message());
  }
}

bool SqliteHasColumn(soci::session& sql, const std::string& table, const std::string& column) {
  long long count = 0;
  sql << "SELECT COUNT(*) FROM pragma_table_info(:t) WHERE name = :c", soci::into(count), soci::use(table, "t"),
      soci::use(column, "c");
  return count > 0;
}

// The index `index` of xs_user: 0 missing, 1 unique, 2 not unique.
int MysqlUserIndex(soci::session& sql, const std::string& index) {
  long long unique = 0;
  long long found = 0;
  sql << "SELECT COUNT(*), COALESCE(MIN(NON_UNIQUE) = 0, 0) FROM information_schema.STATISTICS "
         "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'xs_user' AND INDEX_NAME = :i",
      soci::into(found), soci::into(unique), soci::use(index, "i");
  if (found == 0) return 0;
  return unique != 0 ? 1 : 2;
}

// Runs a change of an earlier version's table; another process starting at
// the same moment may have made it first, which `done` then tells.
template <typename Done>
void Migrate(soci::session& sql, const std::string& statement, Done done) {
  try {
    sql << statement;
  } catch (const soci::soci_error& error) {
    if (!done()) throw;
  }
}

void EnsureSqliteNameKey(soci::session& sql) {
  if (!SqliteHasColumn(sql, "xs_user", "uname_key")) {
    spdlog::info("Table xs_user gets the column uname_key");
    Migrate(sql, "ALTER TABLE xs_user ADD COLUMN uname_key TEXT",
            [&] { return SqliteHasColumn(sql, "xs_user", "uname_key"); });
  }
  // Accounts whose keys collide keep none: NULLs do not clash.
  sql << "CREATE UNIQUE INDEX IF NOT EXISTS xs_user_uname_key ON xs_user (uname_key)";
}

void EnsureMysqlNameKey(soci::session& sql) {
  if (!HasColumn(sql, "xs_user", "uname_key")) {
    spdlog::info("Table xs_user gets the column uname_key");
    Migrate(sql,
            "ALTER TABLE xs_user ADD COLUMN uname_key VARCHAR(768) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NULL",
            [&] { return HasColumn(sql, "xs_user", "uname_key"); });
  }
  if (MysqlUserIndex(sql, "xs_user_uname_key") == 0) {
    Migrate(sql, "ALTER TABLE xs_user ADD UNIQUE KEY xs_user_uname_key (uname_key)",
            [&] { return MysqlUserIndex(sql, "xs_user_uname_key") != 0; });
  }
  // The key decides which names are one; the collation's own idea (accents
  // ignored, say) would make this backend refuse names the other takes.
  if (MysqlUserIndex(sql, "xs_user_uname") == 1) {
    Migrate(sql, "ALTER TABLE xs_user DROP INDEX xs_user_uname, ADD KEY xs_user_uname (uname)",
            [&] { return MysqlUserIndex(sql, "xs_user_uname") == 2; });
  }
}

// The number of tasks, kept in step by the database itself, so that a
// refresh need not count a table of a million tasks each time.
constexpr const char* kSqliteCounter[] = {
    "CREATE TABLE IF NOT EXISTS zhoubao_count (id INTEGER PRIMARY KEY, n INTEGER NOT NULL)",
    "CREATE TRIGGER IF NOT EXISTS zhoubao_counted_insert AFTER INSERT ON zhoubao "
    "BEGIN UPDATE zhoubao_count SET n = n + 1 WHERE id = 1; END",
    "CREATE TRIGGER IF NOT EXISTS zhoubao_counted_delete AFTER DELETE ON zhoubao "
    "BEGIN UPDATE zhoubao_count SET n = n - 1 WHERE id = 1; END",
    "INSERT OR IGNORE INTO zhoubao_count (id, n) VALUES (1, 0)",
};

constexpr const char* kMysqlCounter[] = {
    "CREATE TABLE IF NOT EXISTS zhoubao_count (id INT NOT NULL PRIMARY KEY, n BIGINT NOT NULL) ENGINE=InnoDB",
    "CREATE TRIGGER IF NOT EXISTS zhoubao_counted_insert AFTER INSERT ON zhoubao FOR EACH ROW "
    "UPDATE zhoubao_count SET n = n + 1 WHERE id = 1",
    "CREATE TRIGGER IF NOT EXISTS zhoubao_counted_delete AFTER DELETE ON zhoubao FOR EACH ROW "
    "UPDATE zhoubao_count SET n = n - 1 WHERE id = 1",
    "INSERT IGNORE INTO zhoubao_count (id, n) VALUES (1, 0)",
};

// Creates the counter and sets it from the table (a table emptied without
// its triggers, by TRUNCATE or by being made again, is counted afresh). The
// count and the update are one statement, which holds back inserts for its
// length. False when the database refuses triggers (a MySQL user without
// the privilege): then the tasks are counted each time.
template <std::size_t N>
bool CreateTaskCounter(soci::session& sql, const char* const (&statements)[N]) {
  try {
    for (const char* statement : statements) sql << statement;
    sql << "UPDATE zhoubao_count SET n = (SELECT COUNT(*) FROM zhoubao) WHERE id = 1";
    return true;
  } catch (const soci::soci_error& error) {
    spdlog::warn("The task counter could not be made, tasks are counted each time: {}", error.get_error_message());
    try {
      sql << "DROP TRIGGER IF EXISTS zhoubao_counted_insert";
      sql << "DROP TRIGGER IF EXISTS zhoubao_counted_delete";
    } catch (const soci::soci_error&) {
    }
    return false;
  }
}

}  // namespace

bool CreateTables(soci::session& sql, Backend backend) {
  if (backend == Backend::kSqlite) {
    for (const char* statement : kSqliteTables) sql << statement;
    sql << TaskTableDdl(backend);
    EnsureSqliteNameKey(sql);
    CreateTaskFindIndex(sql);
    return CreateTaskCounter(sql, kSqliteCounter);
  }
  for (const char* statement : kMysqlTables) sql << statement;
  sql << TaskTableDdl(backend);
  EnsurePrimaryKeys(sql);
  EnsureMysqlNameKey(sql);
  return CreateTaskCounter(sql, kMysqlCounter);
}

void EnsurePrimaryKeys(soci::session& sql) {
  for (const char* table : kMysqlTableNames) EnsurePrimaryKey(sql, table);
}

}  // namespace db
