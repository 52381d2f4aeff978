// The MySQL module's driver: SOCI's MySQL backend and the client library,
// reached by the database layer through db/mysql_driver.h.
#include <mysql.h>
#include <soci/mysql/soci-mysql.h>
#include <soci/soci.h>

#include "db/mysql/mysql_task_walk.h"
#include "db/mysql_driver.h"

namespace db {
namespace {

class SociMysqlDriver final : public MysqlDriver {
 public:
  const soci::backend_factory& Factory() const override { return *soci::factory_mysql(); }

  unsigned int ErrorNumber(const soci::soci_error& error) const override {
    const auto* mysql = dynamic_cast<const soci::mysql_soci_error*>(&error);
    return mysql != nullptr ? mysql->err_num_ : 0;
  }

  bool IsConnectionFailure(const soci::soci_error& error) const override {
    const auto* mysql = dynamic_cast<const soci::mysql_soci_error*>(&error);
    return mysql != nullptr && mysql->get_error_category() == soci::soci_error::connection_error;
  }

  unsigned long ThreadId(soci::session& sql) const override {
    // The driver exports no type information for its session, so the name tells.
    if (sql.get_backend() == nullptr || sql.get_backend_name() != "mysql") return 0;
    auto* backend = static_cast<soci::mysql_session_backend*>(sql.get_backend());
    return backend->conn_ != nullptr ? mysql_thread_id(backend->conn_) : 0;
  }

  std::unique_ptr<TaskWalk> OpenWalk(const DatabaseUrl& url, const DatabaseOptions& options,
                                     const std::string& statement, const std::vector<bool>& integer,
                                     long long bound) const override {
    return OpenMysqlTaskWalk(url, options, statement, integer, bound);
  }
};

}  // namespace
}  // namespace db

extern "C" __attribute__((visibility("default"))) const db::MysqlDriver* weekly_report_mysql_driver() {
  static const db::SociMysqlDriver driver;
  return &driver;
}
