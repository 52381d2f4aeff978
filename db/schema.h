#pragma once
// The three tables of the application, created when missing.
namespace soci {
class session;
}

namespace db {

enum class Backend;

// Creates xs_user, xs_loginlog and zhoubao where they do not exist yet;
// existing tables keep their rows. On MySQL every table has a primary key,
// which a cluster needs to replicate its rows: xs_user and xs_loginlog have a
// column `id` for it (AUTO_INCREMENT, first), and an existing table without
// any primary key gets that column added (see EnsurePrimaryKeys).
//
// xs_user.uname_key holds the key of each account's name (see
// FillNameKeys): unique on both backends and compared byte by byte, so two
// sessions registering one name at the same moment cannot both succeed, and
// both backends take the same names. A table of an earlier version gets the
// column and its index; accounts without a key (colliding ones) hold NULL.
// On MySQL every table is utf8mb4 with the collation utf8mb4_unicode_ci. zhoubao.id is assigned by
// the database and never reused (AUTOINCREMENT / AUTO_INCREMENT), which keeps
// a session's view "every id up to the last one it saw" stable.
//
// SQLite: zhoubao_find, the find index over zhoubao (see task_find_index.h).
// MySQL: zhoubao_find_text and zhoubao_find_long, the find texts of the
// tasks (see task_find_text.h).
//
// zhoubao_count holds the number of tasks and a stamp of the table's
// changes, spread over a fixed set of rows (slots) that triggers on zhoubao
// keep in step: the count is the sum of the column n (set from the table
// here), the stamp the sum of v, which every insert, update and delete of a
// task moves on. A counter of one row from an earlier version is migrated.
//
// Returns what the database keeps in step.
//
// Without `server_set_up` (a one-shot command such as the export) only the
// missing tables are made: no migration of an earlier version, no find
// index or find texts, no counter and no recount, none of which a single
// read of the table needs; nothing is kept in step then (the tasks are
// counted each time).
struct TableFeatures {
  // False when the database refused the counter's triggers: the tasks are
  // then counted each time, and there is no stamp.
  bool task_counter = false;
  // MySQL: whether the find texts are kept (the database took their
  // triggers). SQLite keeps its find index, which needs no privilege.
  bool find_text = false;
};
TableFeatures CreateTables(soci::session& sql, Backend backend, bool server_set_up = true);

// MySQL: adds the column `id` as primary key to each of the three tables that
// has no primary key and no column of that name (tables made by an earlier
// version), numbering the rows it has. A table that cannot get one is logged
// and left as it is: the application works on a single server without it.
void EnsurePrimaryKeys(soci::session& sql);

}  // namespace db
