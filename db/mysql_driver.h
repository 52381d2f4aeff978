#pragma once
// What the database layer needs of MySQL: SOCI's MySQL backend and the
// MySQL client library, in a module of their own (db/mysql/) that is
// loaded the first time a MySQL database is opened. A process on SQLite
// never loads the client library, nor the TLS and compression libraries
// it brings: they are a third of the program's start-up.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "db/task_walk.h"

namespace soci {
class backend_factory;
class session;
class soci_error;
}  // namespace soci

namespace db {

struct DatabaseOptions;
struct DatabaseUrl;

class MysqlDriver {
 public:
  virtual ~MysqlDriver() = default;
  virtual const soci::backend_factory& Factory() const = 0;
  // The server's error number of a MySQL failure; 0 for any other.
  virtual unsigned int ErrorNumber(const soci::soci_error& error) const = 0;
  // The MySQL connection itself failed (lost, refused, timed out).
  virtual bool IsConnectionFailure(const soci::soci_error& error) const = 0;
  // The server's id of a MySQL session's thread; 0 when unknown.
  virtual unsigned long ThreadId(soci::session& sql) const = 0;
  // A walk of `statement` (its one parameter bound to `bound`) on a
  // connection of its own; `integer[i]` tells the columns read as numbers.
  virtual std::unique_ptr<TaskWalk> OpenWalk(const DatabaseUrl& url, const DatabaseOptions& options,
                                             const std::string& statement, const std::vector<bool>& integer,
                                             long long bound) const = 0;
};

// The driver, its module loaded on first use (thread-safe). Throws
// DatabaseError "Cannot load the MySQL driver: ..." when the module cannot
// be loaded.
const MysqlDriver& Mysql();
// The driver once loaded, else nullptr.
const MysqlDriver* MysqlIfLoaded();
// The driver that reads `error`: nullptr for a failure that is not MySQL's.
// Only the module makes MySQL sessions, so until it is loaded a failure is
// MySQL's only when code that links the MySQL backend itself made it.
const MysqlDriver* MysqlDriverFor(const soci::soci_error& error);

}  // namespace db

// The module's entry point.
extern "C" const db::MysqlDriver* weekly_report_mysql_driver();
