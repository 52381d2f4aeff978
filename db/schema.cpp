#include "db/schema.h"

#include <soci/soci.h>

#include "db/database_url.h"

namespace db {
namespace {

constexpr const char* kSqliteTables[] = {
    "CREATE TABLE IF NOT EXISTS xs_user ("
    " uname TEXT NOT NULL UNIQUE,"
    " upass TEXT NOT NULL,"
    " ulevel TEXT,"
    " udate TEXT)",
    "CREATE TABLE IF NOT EXISTS xs_loginlog ("
    " uname TEXT,"
    " ip TEXT,"
    " ontime TEXT)",
    "CREATE TABLE IF NOT EXISTS zhoubao ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " sdate TEXT,"
    " sfabr TEXT,"
    " xiangmmc TEXT,"
    " jiesr TEXT,"
    " chulfs TEXT,"
    " houxjh TEXT,"
    " haos TEXT,"
    " wentigl TEXT,"
    " sfgd INTEGER DEFAULT 0,"
    " sfwc INTEGER DEFAULT 0)",
};

constexpr const char* kMysqlTables[] = {
    "CREATE TABLE IF NOT EXISTS xs_user ("
    " uname VARCHAR(255) NOT NULL,"
    " upass VARCHAR(255) NOT NULL,"
    " ulevel VARCHAR(32),"
    " udate VARCHAR(32),"
    " UNIQUE KEY xs_user_uname (uname)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci",
    "CREATE TABLE IF NOT EXISTS xs_loginlog ("
    " uname VARCHAR(255),"
    " ip VARCHAR(64),"
    " ontime VARCHAR(32)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci",
    "CREATE TABLE IF NOT EXISTS zhoubao ("
    " id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " sdate VARCHAR(32),"
    " sfabr VARCHAR(255),"
    " xiangmmc TEXT,"
    " jiesr VARCHAR(255),"
    " chulfs TEXT,"
    " houxjh TEXT,"
    " haos VARCHAR(255),"
    " wentigl VARCHAR(255),"
    " sfgd TINYINT(1) DEFAULT 0,"
    " sfwc TINYINT(1) DEFAULT 0"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci",
};

}  // namespace

void CreateTables(soci::session& sql, Backend backend) {
  if (backend == Backend::kSqlite) {
    for (const char* statement : kSqliteTables) sql << statement;
  } else {
    for (const char* statement : kMysqlTables) sql << statement;
  }
}

}  // namespace db
