#pragma once
// The application's state for one browser session: who is logged in, the
// account operations of the login page and the session's view of the report
// table. The database connection is leased from the shared pool per operation.
//
// A session costs no query until a page needs one: every cookie-less request
// makes a session, most of which never log in, so the report store is opened
// (its first refresh) when it is first asked for, by the report page.
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/accounts.h"
#include "app/report_store.h"

namespace db {
class Database;
}

namespace app {

class AppSession {
 public:
  // `ip` is the client address the server sees. Runs no query.
  AppSession(const db::Database& database, const AccountOptions& accounts, std::string ip);

  // Logs in: true when `user` has an account whose verifier matches `psw`;
  // then uname() is `user` as typed and ulevel() the account's level. False
  // changes nothing. Failed logins are counted per name and per ip(): after a
  // few, LoginThrottled is thrown, without checking the password, until the
  // wait has passed. Throws db::DatabaseError, LoginThrottled, HashPoolBusy.
  bool login(std::string_view user, std::string_view psw);

  // Logs in as `user` without a password, for a session that comes back with
  // a resume token of that account: false (nothing changed) when the account
  // is gone. Throws db::DatabaseError.
  bool resume(std::string_view user);

  // Registers `user` with the password `upass` (the initial-password setting
  // when `upass` is empty): 1 on success, 0 when the name is taken or no
  // password is available. Does not log in. Throws db::DatabaseError, and
  // HashPoolBusy (nothing written) when the hashing pool is full.
  int reguser(std::string_view user, std::string_view upass);

  // Writes a login-log row for `user` with this session's client address.
  // Throws db::DatabaseError.
  void loguser(std::string_view user);

  // Name of the logged-in user; empty until a login succeeds.
  const std::string& uname() const { return uname_; }
  const std::string& ulevel() const { return ulevel_; }
  bool logged_in() const { return !uname_.empty(); }

  const std::string& ip() const { return ip_; }
  void set_ip(std::string ip) { ip_ = std::move(ip); }

  // The grid query and the edit query of the report page, opened (its first
  // refresh) by the first call. A call whose opening fails throws
  // db::DatabaseError and leaves the store to be opened by the next call.
  ReportStore& reports();

  // Whether reports() has opened the store.
  bool reports_open() const { return reports_ != nullptr; }

 private:
  const db::Database& database_;
  Clock clock_;
  Accounts accounts_;
  std::shared_ptr<LoginThrottle> login_throttle_;
  std::unique_ptr<ReportStore> reports_;
  std::string ip_;
  std::string uname_;
  std::string ulevel_;
};

}  // namespace app
