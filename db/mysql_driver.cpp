#include "db/mysql_driver.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <typeinfo>

#include <soci/error.h>

#include "db/database_error.h"

namespace db {
namespace {

constexpr const char* kModuleName = "weekly-report-mysql.so";

// Installed, the module is in lib/weekly-report beside the program's own
// folder (/usr/sbin -> /usr/lib/weekly-report); a program of the build tree
// takes the one built beside it. An installed program never loads code from
// the build's path: that folder may be anybody's.
std::filesystem::path ModulePath() {
  const std::filesystem::path built = WR_MYSQL_MODULE_BUILT;
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::path("/usr/lib/weekly-report") / kModuleName;
  if (program.parent_path() == built.parent_path()) return built;
  return program.parent_path().parent_path() / "lib" / "weekly-report" / kModuleName;
}

std::atomic<const MysqlDriver*> loaded{nullptr};

}  // namespace

const MysqlDriver& Mysql() {
  static std::mutex mutex;
  if (const MysqlDriver* driver = loaded.load(std::memory_order_acquire)) return *driver;
  std::lock_guard lock(mutex);
  if (const MysqlDriver* driver = loaded.load(std::memory_order_acquire)) return *driver;
  // Kept loaded for the life of the process: its sessions may live that long.
  void* module = ::dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) throw DatabaseError(std::string("Cannot load the MySQL driver: ") + ::dlerror());
  using Entry = const MysqlDriver* (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(module, "weekly_report_mysql_driver"));
  if (entry == nullptr) throw DatabaseError(std::string("Cannot load the MySQL driver: ") + ::dlerror());
  const MysqlDriver* driver = entry();
  loaded.store(driver, std::memory_order_release);
  return *driver;
}

const MysqlDriver* MysqlIfLoaded() { return loaded.load(std::memory_order_acquire); }

const MysqlDriver* MysqlDriverFor(const soci::soci_error& error) {
  if (const MysqlDriver* driver = MysqlIfLoaded()) return driver;
  // The type's name, as the compiler's ABI spells soci::mysql_soci_error:
  // its type information lives in the backend, which this code does not link.
  return std::string_view(typeid(error).name()) == "N4soci16mysql_soci_errorE" ? &Mysql() : nullptr;
}

}  // namespace db
