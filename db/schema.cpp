#include "db/schema.h"

#include <soci/soci.h>
#include <spdlog/spdlog.h>

#include <array>
#include <string>
#include <vector>

#include "db/database_url.h"
#include "db/task_find_index.h"
#include "db/task_find_text.h"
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
    "CREATE TABLE IF NOT EXISTS resume_token ("
    " token_hash TEXT NOT NULL PRIMARY KEY,"
    " uname TEXT NOT NULL,"
    " last_used INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS resume_token_last_used ON resume_token (last_used)",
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
    // A session's way back after a change of process: the hash of its token
    // (64 hex digits), never the token.
    "CREATE TABLE IF NOT EXISTS resume_token ("
    " token_hash CHAR(64) CHARACTER SET ascii NOT NULL PRIMARY KEY,"
    " uname VARCHAR(255) NOT NULL,"
    " last_used BIGINT NOT NULL,"
    " KEY resume_token_last_used (last_used)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci",
};

constexpr const char* kMysqlTableNames[] = {"xs_user", "xs_loginlog", "zhoubao", "resume_token"};

// DATABASE() limits the search to the connection's current schema, so a table of the same name in
// another one does not count.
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

// Three outcomes: a table with a key is left alone, one with an id column but no key is only
// logged, since a second column id could not be added, and any other is altered. Errors of the
// lookups themselves pass to the caller; only a failed ALTER is caught.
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
    // Logged and not rethrown, so the remaining tables are still checked and the caller carries
    // on.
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

// The number of tasks and a stamp of the table's changes, kept in step by
// the database itself, so that a refresh need not count a table of a million
// tasks and a page view need not read its rows again when nothing changed.
// Both are spread over kCounterSlots rows: a task's triggers update the slot
// of its id only, so concurrent posts (on several cluster nodes, whose ids
// differ in their remainder by the node count when that divides the slot
// count) update different rows. The count is the sum of the slots' n; the
// stamp, the sum of their v, grows with every insert, update and delete.
// SQLite's writers take the whole database in turn, so there the triggers
// update slot 0 only: that costs no concurrency, and the stamp a page view
// reads is then that one row's v rather than a sum over every slot.
constexpr int kCounterSlots = 60;

std::string SlotOf(const char* row) {
  // Non-negative for any id, so that a task inserted by hand with id 0 or
  // below still finds its slot.
  const std::string slots = std::to_string(kCounterSlots);
  return "((" + std::string(row) + ".id % " + slots + " + " + slots + ") % " + slots + ")";
}

// The triggers' statements on a task table row; {insert, update, delete}.
std::array<std::string, 3> CounterUpdates(Backend backend) {
  if (backend == Backend::kSqlite) {
    return {
        "UPDATE zhoubao_count SET n = n + 1, v = v + 1 WHERE id = 0",
        "UPDATE zhoubao_count SET v = v + 1 WHERE id = 0",
        "UPDATE zhoubao_count SET n = n - 1, v = v + 1 WHERE id = 0",
    };
  }
  return {
      "UPDATE zhoubao_count SET n = n + 1, v = v + 1 WHERE id = " + SlotOf("NEW"),
      // An id changed by hand moves the task to another slot.
      "UPDATE zhoubao_count SET n = n + (id = " + SlotOf("NEW") + ") - (id = " + SlotOf("OLD") +
          "), v = v + 1 WHERE id IN (" + SlotOf("OLD") + ", " + SlotOf("NEW") + ")",
      "UPDATE zhoubao_count SET n = n - 1, v = v + 1 WHERE id = " + SlotOf("OLD"),
  };
}

constexpr const char* kTriggerNames[] = {"zhoubao_slots_insert", "zhoubao_slots_update", "zhoubao_slots_delete"};
constexpr const char* kTriggerEvents[] = {"INSERT", "UPDATE", "DELETE"};
// The triggers of the earlier single-row counter.
constexpr const char* kOldTriggerNames[] = {"zhoubao_counted_insert", "zhoubao_counted_delete"};

std::vector<std::string> CounterStatements(Backend backend) {
  const bool sqlite = backend == Backend::kSqlite;
  std::vector<std::string> statements;
  statements.push_back(sqlite ? "CREATE TABLE IF NOT EXISTS zhoubao_count (id INTEGER PRIMARY KEY, "
                                "n INTEGER NOT NULL, v INTEGER NOT NULL DEFAULT 0)"
                              : "CREATE TABLE IF NOT EXISTS zhoubao_count (id INT NOT NULL PRIMARY KEY, "
                                "n BIGINT NOT NULL, v BIGINT NOT NULL DEFAULT 0) ENGINE=InnoDB");
  for (const char* name : kOldTriggerNames) statements.push_back(std::string("DROP TRIGGER IF EXISTS ") + name);
  const std::array<std::string, 3> updates = CounterUpdates(backend);
  for (std::size_t i = 0; i < updates.size(); ++i) {
    const std::string head = std::string("CREATE TRIGGER IF NOT EXISTS ") + kTriggerNames[i] + " AFTER " +
                             kTriggerEvents[i] + " ON zhoubao ";
    statements.push_back(sqlite ? head + "BEGIN " + updates[i] + "; END" : head + "FOR EACH ROW " + updates[i]);
  }
  std::string slots = sqlite ? "INSERT OR IGNORE INTO zhoubao_count (id, n, v) VALUES "
                             : "INSERT IGNORE INTO zhoubao_count (id, n, v) VALUES ";
  for (int slot = 0; slot < kCounterSlots; ++slot) slots += (slot ? ", (" : "(") + std::to_string(slot) + ", 0, 0)";
  statements.push_back(slots);
  return statements;
}

// SQLite keeps a trigger as it was made: one of an earlier version (which
// updated the slot of each id) is dropped, to be made again as today's.
void DropOutdatedSqliteTriggers(soci::session& sql) {
  const std::array<std::string, 3> updates = CounterUpdates(Backend::kSqlite);
  for (std::size_t i = 0; i < updates.size(); ++i) {
    const std::string name = kTriggerNames[i];
    std::string text;
    soci::indicator found = soci::i_null;
    sql << "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = :n", soci::into(text, found),
        soci::use(name, "n");
    if (!sql.got_data() || found != soci::i_ok || text.find(updates[i]) != std::string::npos) continue;
    spdlog::info("Trigger {} is made again", name);
    sql << "DROP TRIGGER IF EXISTS " + name;
  }
}

bool SqliteCounterHasStamp(soci::session& sql) { return SqliteHasColumn(sql, "zhoubao_count", "v"); }

// The single-row counter of an earlier version gets the stamp column; its
// row becomes one slot among the others, and the count is set afresh below.
void MigrateOldCounter(soci::session& sql, Backend backend) {
  if (backend == Backend::kSqlite) {
    if (!SqliteHasColumn(sql, "zhoubao_count", "n") || SqliteCounterHasStamp(sql)) return;
    spdlog::info("Table zhoubao_count gets the column v");
    Migrate(sql, "ALTER TABLE zhoubao_count ADD COLUMN v INTEGER NOT NULL DEFAULT 0",
            [&] { return SqliteCounterHasStamp(sql); });
    return;
  }
  if (!HasColumn(sql, "zhoubao_count", "n") || HasColumn(sql, "zhoubao_count", "v")) return;
  spdlog::info("Table zhoubao_count gets the column v");
  Migrate(sql, "ALTER TABLE zhoubao_count ADD COLUMN v BIGINT NOT NULL DEFAULT 0",
          [&] { return HasColumn(sql, "zhoubao_count", "v"); });
}

// Sets the count from the table (a table emptied without its triggers, by
// TRUNCATE or by being made again, is counted afresh) and moves every stamp
// on. One statement, which holds back inserts for its length (a locking read
// on MySQL; on a cluster, a post at the same moment on another node conflicts
// with it and one of them is aborted, so it is tried again).
void RecountTasks(soci::session& sql) {
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    try {
      sql << "UPDATE zhoubao_count SET n = CASE WHEN id = 0 THEN (SELECT COUNT(*) FROM zhoubao) ELSE 0 END, "
             "v = v + 1";
      return;
    } catch (const soci::soci_error& error) {
      if (attempt == kAttempts) throw;
      spdlog::info("Counting the tasks again after: {}", error.get_error_message());
    }
  }
}

// Creates the counter (see above) and sets it from the table. False when the
// database refuses triggers (a MySQL user without the privilege): then the
// tasks are counted each time.
bool CreateTaskCounter(soci::session& sql, Backend backend) {
  try {
    MigrateOldCounter(sql, backend);
    if (backend == Backend::kSqlite) DropOutdatedSqliteTriggers(sql);
    for (const std::string& statement : CounterStatements(backend)) sql << statement;
  } catch (const soci::soci_error& error) {
    spdlog::warn("The task counter could not be made, tasks are counted each time: {}", error.get_error_message());
    try {
      for (const char* name : kTriggerNames) sql << std::string("DROP TRIGGER IF EXISTS ") + name;
    } catch (const soci::soci_error&) {
    }
    return false;
  }
  // Not in the block above: a failed recount must not drop the triggers
  // that the other processes count with.
  RecountTasks(sql);
  return true;
}

}  // namespace

TableFeatures CreateTables(soci::session& sql, Backend backend, bool server_set_up) {
  TableFeatures features;
  if (backend == Backend::kSqlite) {
    for (const char* statement : kSqliteTables) sql << statement;
    sql << TaskTableDdl(backend);
    if (!server_set_up) return features;
    EnsureSqliteNameKey(sql);
    CreateTaskFindIndex(sql);
    features.task_counter = CreateTaskCounter(sql, backend);
    return features;
  }
  for (const char* statement : kMysqlTables) sql << statement;
  sql << TaskTableDdl(backend);
  if (!server_set_up) return features;
  EnsurePrimaryKeys(sql);
  EnsureMysqlNameKey(sql);
  features.task_counter = CreateTaskCounter(sql, backend);
  features.find_text = CreateTaskFindText(sql);
  return features;
}

void EnsurePrimaryKeys(soci::session& sql) {
  for (const char* table : kMysqlTableNames) EnsurePrimaryKey(sql, table);
}

}  // namespace db
