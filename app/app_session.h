#pragma once
// The application's state for one browser session: who is logged in, the
// account operations of the login page and the session's view of the report
// table. The database connection is leased from the shared pool per operation.
//
// A session costs no query until a page needs one: every cookie-less request
// makes a session, most of which never log in, so the report store is opened
// (its first refresh) when it is first asked for, by the report page.
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/accounts.h"
#include "app/export_folder.h"
#include "app/export_limiter.h"
#include "app/settings.h"
#include "app/report_store.h"

namespace db {
class Database;
}

namespace app {

// The account has posted or completed too much of late.
class ActionThrottled : public std::runtime_error {
 public:
  ActionThrottled() : std::runtime_error("too many posts or completions, try again later") {}
};

// The client address, or all addresses together, registered too much of late.
class RegistrationThrottled : public std::runtime_error {
 public:
  RegistrationThrottled() : std::runtime_error("too many registrations, try again later") {}
};

class AppSession {
 public:
  // `ip` is the client address the server sees. Runs no query.
  AppSession(const db::Database& database, const AccountOptions& accounts, std::string ip);

  // Logs in: true when `user` names an account whose verifier matches `psw`;
  // then uname() is the account's stored name and ulevel() its level. False
  // changes nothing. Failed logins are counted per name and per ip(): after a
  // few, LoginThrottled is thrown, without checking the password, until the
  // wait has passed. Throws db::DatabaseError, LoginThrottled, HashPoolBusy.
  // `device_cookies` are the browser's device cookies: one valid for this
  // account makes the attempt count under that device, not the name.
  bool login(std::string_view user, std::string_view psw, const std::vector<std::string>& device_cookies = {});
  // A new device cookie for the logged-in account.
  std::string IssueDeviceCookie() const;
  std::chrono::seconds device_cookie_lifetime() const { return device_cookies_->lifetime(); }

  // Logs in as `user` without a password, for a session that comes back with
  // a resume token of that account: false (nothing changed) when the account
  // is gone. Throws db::DatabaseError.
  bool resume(std::string_view user);

  // Registers `user` with the password `upass` (the initial-password setting
  // when `upass` is empty): 1 on success, 0 when the name is taken or no
  // password is available. Does not log in. Throws db::DatabaseError, and
  // HashPoolBusy (nothing written) when the hashing pool is full.
  // Registrations are counted per ip() and over all addresses: past either
  // rate RegistrationThrottled is thrown and nothing is written.
  int reguser(std::string_view user, std::string_view upass);

  // Spends one post or completion of the logged-in account. Throws
  // ActionThrottled, and spends nothing, past the account's rate.
  void TakeAction();

  // Writes a login-log row for `user` with this session's client address.
  // Throws db::DatabaseError.
  void loguser(std::string_view user);

  // Name of the logged-in user; empty until a login succeeds.
  const std::string& uname() const { return uname_; }
  const std::string& ulevel() const { return ulevel_; }
  // The key the logged-in account is counted under (sessions, posts): one
  // for all spellings that name that account.
  const std::string& account_key() const { return account_key_; }
  bool logged_in() const { return !uname_.empty(); }

  // How this session's exports are written ([export]: fit_columns, string_buffer_kib).
  const ExportSettings& export_settings() const { return export_settings_; }
  void set_export_settings(const ExportSettings& settings) { export_settings_ = settings; }

  const std::string& ip() const { return ip_; }
  void set_ip(std::string ip) { ip_ = std::move(ip); }

  // The grid query and the edit query of the report page, opened (its first
  // refresh) by the first call. A call whose opening fails throws
  // db::DatabaseError and leaves the store to be opened by the next call.
  ReportStore& reports();

  // Whether reports() has opened the store.
  bool reports_open() const { return reports_ != nullptr; }

  // The process's bound on exports and the folder they write in, both
  // outliving the session; without them exports run unbounded in the
  // temporary directory.
  void set_exports(ExportLimiter* limiter, const ExportFolder* folder) {
    export_limiter_ = limiter;
    export_folder_ = folder;
  }
  ExportLimiter* export_limiter() const { return export_limiter_; }
  // How long the report grid's find may search (see ReportStore::Find).
  void set_find_timeout(std::chrono::milliseconds timeout) { find_timeout_ = timeout; }
  const ExportFolder* export_folder() const { return export_folder_; }

 private:
  const db::Database& database_;
  Clock clock_;
  Accounts accounts_;
  std::shared_ptr<LoginThrottle> login_throttle_;
  std::shared_ptr<RateLimiter> action_limiter_;
  std::shared_ptr<RateLimiter> registration_limiter_;
  std::shared_ptr<RateLimiter> registration_total_;
  std::shared_ptr<const DeviceCookies> device_cookies_;
  std::unique_ptr<ReportStore> reports_;
  ExportLimiter* export_limiter_ = nullptr;
  const ExportFolder* export_folder_ = nullptr;
  std::chrono::milliseconds find_timeout_{2000};
  std::string ip_;
  ExportSettings export_settings_;
  std::string uname_;
  std::string ulevel_;
  std::string account_key_;
};

}  // namespace app
