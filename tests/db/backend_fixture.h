#pragma once
// A test fixture run once per database backend: SQLite (a fresh file per
// test) and MariaDB/MySQL (the server named by WR_TEST_MYSQL_URL and
// WR_TEST_MYSQL_PASSWORD, tables emptied per test). Without that server the
// MySQL cases fail when CI is set and are skipped otherwise.
//
// Test programs run in parallel share the one MySQL database, so every MySQL
// case holds the server lock "weekly_report_tests" while it runs (taken on a
// bare connection named by SOCI_MYSQL_CONNSTR, which scripts/test.sh sets).
#include <gtest/gtest.h>
#include <soci/mysql/soci-mysql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "db/database.h"

namespace wr_test {

inline std::string EnvOr(const char* name, const std::string& fallback = "") {
  const char* value = std::getenv(name);
  return value ? std::string(value) : fallback;
}

inline std::string BackendName(const testing::TestParamInfo<db::Backend>& info) {
  return info.param == db::Backend::kSqlite ? "Sqlite" : "Mysql";
}

class BackendTest : public testing::TestWithParam<db::Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == db::Backend::kSqlite) {
      static std::atomic<int> counter{0};
      dir_ = std::filesystem::temp_directory_path() /
             ("wr-db-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
      std::filesystem::remove_all(dir_);
      std::filesystem::create_directories(dir_);
      url_ = "sqlite:" + (dir_ / "test.sqlite").string();
      return;
    }
    url_ = EnvOr("WR_TEST_MYSQL_URL");
    password_ = EnvOr("WR_TEST_MYSQL_PASSWORD");
    if (url_.empty()) {
      if (std::getenv("CI") != nullptr) FAIL() << "WR_TEST_MYSQL_URL is not set (run scripts/test.sh)";
      GTEST_SKIP() << "WR_TEST_MYSQL_URL is not set: no MySQL server for this run";
    }
    // The lock is taken on a bare connection: opening a db::Database creates
    // missing tables, which must not happen while another case holds the lock
    // (one drops a table on purpose).
    const std::string connect = EnvOr("SOCI_MYSQL_CONNSTR");
    ASSERT_FALSE(connect.empty()) << "SOCI_MYSQL_CONNSTR is not set (run scripts/test.sh)";
    lock_session_ = std::make_unique<soci::session>(*soci::factory_mysql(), connect);
    long long locked = 0;
    *lock_session_ << "SELECT GET_LOCK('weekly_report_tests', 600)", soci::into(locked);
    ASSERT_EQ(locked, 1) << "could not take the test lock of the MySQL server";
    lock_ = std::make_unique<db::Database>(Options(1));
    lock_->Run([](soci::session& sql) {
      sql << "TRUNCATE TABLE xs_user";
      sql << "TRUNCATE TABLE xs_loginlog";
      sql << "TRUNCATE TABLE zhoubao";
      // Emptied alongside, as the triggers that keep them do not see a TRUNCATE.
      sql << "TRUNCATE TABLE zhoubao_find_text";
      sql << "TRUNCATE TABLE zhoubao_find_long";
      sql << "TRUNCATE TABLE resume_token";
    });
  }

  void TearDown() override {
    database_.reset();
    lock_.reset();
    if (lock_session_) {
      try {
        *lock_session_ << "DO RELEASE_LOCK('weekly_report_tests')";
      } catch (...) {
      }
      lock_session_.reset();
    }
    if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
    }
  }

  bool mysql() const { return GetParam() == db::Backend::kMysql; }

  db::DatabaseOptions Options(std::size_t pool_size = 4) const {
    db::DatabaseOptions options;
    options.url = url_;
    options.password = password_;
    options.pool_size = pool_size;
    // The test machine runs many tests at once: opening may take longer than
    // a quiet production server needs. Tests of the waits set their own.
    options.connect_timeout = std::chrono::seconds(60);
    options.read_timeout = std::chrono::seconds(60);
    options.write_timeout = std::chrono::seconds(60);
    options.lease_timeout = std::chrono::seconds(60);
    return options;
  }

  // The database of the test, opened on first use.
  db::Database& database() {
    if (!database_) database_ = std::make_unique<db::Database>(Options());
    return *database_;
  }

  // Runs a statement of the test's own set-up.
  void Exec(const std::string& statement) {
    database().Run([&](soci::session& sql) { sql << statement; });
  }

  long long Count(const std::string& query) {
    long long n = -1;
    database().Run([&](soci::session& sql) { sql << query, soci::into(n); });
    return n;
  }

  // A second connection, outside the application's pool, that keeps the
  // task `id` locked until it is destroyed or rolls back: on MySQL the row
  // (SELECT ... FOR UPDATE in an open transaction), on SQLite the whole
  // database's write lock (reads still go on).
  std::unique_ptr<soci::session> HoldTask(long long id) {
    std::unique_ptr<soci::session> holder;
    if (mysql()) {
      holder = std::make_unique<soci::session>(*soci::factory_mysql(), EnvOr("SOCI_MYSQL_CONNSTR"));
      holder->begin();
      long long locked = 0;
      *holder << "SELECT id FROM zhoubao WHERE id = :id FOR UPDATE", soci::into(locked), soci::use(id);
      EXPECT_EQ(locked, id) << "no task to lock";
    } else {
      holder = std::make_unique<soci::session>(*soci::factory_sqlite3(),
                                               "db=\"" + url_.substr(std::string("sqlite:").size()) + "\"");
      *holder << "BEGIN IMMEDIATE";
    }
    return holder;
  }

  std::string url_;
  std::string password_;
  std::filesystem::path dir_;
  std::unique_ptr<soci::session> lock_session_;  // holds the server lock
  std::unique_ptr<db::Database> lock_;           // the test's own connection for set-up work
  std::unique_ptr<db::Database> database_;
};

}  // namespace wr_test
