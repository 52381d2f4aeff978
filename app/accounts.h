#pragma once
// The accounts table xs_user and the login log xs_loginlog.
//
// Names are compared by the database: SQLite compares them exactly (letter
// case and trailing blanks count), MySQL/MariaDB with the table's collation
// utf8mb4_unicode_ci (letter case and trailing blanks do not count).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/local_time.h"
#include "app/login_throttle.h"
#include "app/password_hash.h"
#include "app/password_hasher.h"

namespace db {
class Database;
}

namespace app {

struct AccountOptions {
  // The password of an account registered with an empty password box; unset
  // means such a registration fails.
  std::optional<std::string> initial_password;
  PasswordCost password_cost = PasswordCost::kInteractive;
  Clock clock = SystemClock();
  // Shared by every copy of these options, so that all sessions of a server
  // hash on one bounded pool and count failed logins in one throttle.
  std::shared_ptr<PasswordHasher> hasher = DefaultPasswordHasher();
  std::shared_ptr<LoginThrottle> login_throttle = std::make_shared<LoginThrottle>();
};

// The level of every self-registered account.
inline constexpr std::string_view kSelfRegisteredLevel = "2";

class Accounts {
 public:
  Accounts(const db::Database& database, AccountOptions options);

  // Checks a login. Returns the account's level (as text) when the name has
  // an account and the password matches its verifier, nothing otherwise. A
  // clear-text verifier that matches is replaced by a hash on the way. Every
  // check does one argon2id verification on the hasher's pool, also for a
  // name without an account, so that the time taken does not tell whether a
  // name exists. Throws db::DatabaseError, HashPoolBusy.
  std::optional<std::string> CheckLogin(std::string_view user, std::string_view password) const;

  // Creates an account: 1 on success, 0 when the name is taken or when the
  // password is empty and no initial password is set. The account gets the
  // level "2" and the creation time "yyyy-MM-dd hh:mm:ss " (trailing blank).
  // Throws db::DatabaseError, and HashPoolBusy (nothing written) when the
  // hasher's pool is full.
  int Register(std::string_view user, std::string_view password) const;

  // The level of the account named exactly `user` (as stored); nothing when
  // there is none. Throws db::DatabaseError.
  std::optional<std::string> LevelOf(std::string_view user) const;

  // Writes one login-log row: the name, the client address, the local time.
  // Throws db::DatabaseError.
  void LogLogin(std::string_view user, std::string_view ip) const;

 private:
  const db::Database& database_;
  PasswordHasher& hasher() const { return *options_.hasher; }

  AccountOptions options_;
};

}  // namespace app
