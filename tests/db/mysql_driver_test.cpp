// The MySQL client lives in a module of its own: the program does not load
// it at start, and the module, once loaded, reads MySQL's failures (and only
// those) as the database layer needs.
#include "db/mysql_driver.h"

#include <gtest/gtest.h>
#include <soci/mysql/soci-mysql.h>
#include <soci/soci.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The shared libraries `program` names as needed at start.
std::string NeededLibraries(const std::string& program) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(("readelf -d '" + program + "'").c_str(), "r"), ::pclose);
  if (!pipe) return out;
  std::array<char, 512> line{};
  while (std::fgets(line.data(), static_cast<int>(line.size()), pipe.get()) != nullptr) {
    const std::string text(line.data());
    if (text.find("(NEEDED)") != std::string::npos) out += text;
  }
  return out;
}

TEST(MysqlDriverTest, TheProgramStartsWithoutTheMysqlClient) {
  const std::string needed = NeededLibraries(WEEKLY_REPORT_PATH);
  ASSERT_NE(needed.find("libsqlite3"), std::string::npos) << needed;
  for (const char* library : {"libmariadb", "libsoci_mysql", "libssl", "libcrypto"}) {
    EXPECT_EQ(needed.find(library), std::string::npos) << library;
  }
}

TEST(MysqlDriverTest, TheModuleReadsMysqlFailuresOnly) {
  const db::MysqlDriver& driver = db::Mysql();
  EXPECT_EQ(db::MysqlIfLoaded(), &driver);
  EXPECT_EQ(&db::Mysql(), &driver);
  EXPECT_EQ(driver.ErrorNumber(soci::mysql_soci_error("Deadlock found", 1213)), 1213u);
  EXPECT_EQ(driver.ErrorNumber(soci::soci_error("database is locked")), 0u);
  EXPECT_FALSE(driver.IsConnectionFailure(soci::soci_error("lost")));
  soci::session sql;  // not connected
  EXPECT_EQ(driver.ThreadId(sql), 0u);
  // A MySQL failure made outside the module is read by it too.
  EXPECT_EQ(db::MysqlDriverFor(soci::mysql_soci_error("Deadlock found", 1213)), &driver);
  EXPECT_EQ(db::MysqlDriverFor(soci::soci_error("database is locked")), &driver);
}

TEST(MysqlDriverTest, AFailureOfAnotherBackendNeedsNoModule) {
  if (db::MysqlIfLoaded() == nullptr) EXPECT_EQ(db::MysqlDriverFor(soci::soci_error("database is locked")), nullptr);
  // MySQL's type, by the name it has in the backend, is recognised.
  EXPECT_NE(db::MysqlDriverFor(soci::mysql_soci_error("Deadlock found", 1213)), nullptr);
}

}  // namespace
