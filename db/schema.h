#pragma once
// The three tables of the application, created when missing.
namespace soci {
class session;
}

namespace db {

enum class Backend;

// Creates xs_user, xs_loginlog and zhoubao where they do not exist yet;
// existing tables are left as they are.
//
// xs_user.uname is unique, so two sessions registering one name at the same
// moment cannot both succeed. On MySQL every table is utf8mb4 with the
// collation utf8mb4_unicode_ci: names compare ignoring letter case and
// trailing blanks. SQLite compares texts exactly. zhoubao.id is assigned by
// the database and never reused (AUTOINCREMENT / AUTO_INCREMENT), which keeps
// a session's view "every id up to the last one it saw" stable.
void CreateTables(soci::session& sql, Backend backend);

}  // namespace db
