#pragma once
// The application's server (login page, report page, one AppSession per
// session) on a free loopback port, over an SQLite file in a temporary folder.
#include <gtest/gtest.h>
#include <soci/soci.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/accounts.h"
#include "app/report_store.h"
#include "db/database.h"
#include "pages/server_controller.h"
#include "tests/web/http_test_client.h"

namespace pages::testing {

using web::testing::Browser;

class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("wr-pages-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(dir_);
    db::DatabaseOptions db_options;
    db_options.url = "sqlite:" + (dir_ / "weekly.sqlite").string();
    db_options.pool_size = 4;
    database_ = std::make_unique<db::Database>(db_options);
    app::AccountOptions accounts;
    accounts.initial_password = "1";
    accounts.password_cost = app::PasswordCost::kMin;
    AdjustAccountOptions(accounts);
    web::ServerOptions options;
    options.bind_address = "127.0.0.1";
    options.port = 0;
    options.worker_threads = 8;
    AdjustServerOptions(options);
    app::ExportSettings exports;
    AdjustExportSettings(exports);
    controller_ = std::make_unique<ServerController>(options, *database_, accounts, exports);
    port_ = controller_->server().Bind();
    thread_ = std::thread([this] { controller_->server().Run(); });
  }

  // Lets a suite set up the server differently (a trusted proxy, say).
  virtual void AdjustServerOptions(web::ServerOptions&) {}
  // Lets a suite set the accounts' bounds.
  virtual void AdjustAccountOptions(app::AccountOptions&) {}
  // Lets a suite set the exports' settings.
  virtual void AdjustExportSettings(app::ExportSettings&) {}

  void TearDown() override {
    controller_->server().Stop();
    thread_.join();
    controller_.reset();
    database_.reset();
    std::filesystem::remove_all(dir_);
  }

  // A browser on the login page.
  std::unique_ptr<Browser> NewBrowser() {
    auto browser = std::make_unique<Browser>(port_);
    browser->Open();
    return browser;
  }

  // A browser logged in as `user` (registered first) on the report page.
  std::unique_ptr<Browser> LoggedIn(const std::string& user, const std::string& password = "pw") {
    auto browser = NewBrowser();
    browser->Act("btnreg:click", {{"edt1", user}, {"edt2", password}});
    browser->Act("btn1:click", {{"edt1", user}, {"edt2", password}});
    EXPECT_TRUE(web::testing::HasElement(browser->page(), "grid1")) << "login of " << user << " failed";
    return browser;
  }

  // Tasks "project 1" .. "project n" posted by `user` (ids 1..n).
  void SeedTasks(int n, const std::string& user = "seed") {
    app::ReportStore store(*database_);
    for (int i = 1; i <= n; ++i) store.Post(user, "project " + std::to_string(i));
  }

  template <typename T>
  T QueryOne(const std::string& sql) {
    T value{};
    database_->Run([&](soci::session& s) { s << sql, soci::into(value); });
    return value;
  }

  std::filesystem::path dir_;
  std::unique_ptr<db::Database> database_;
  std::unique_ptr<ServerController> controller_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace pages::testing
