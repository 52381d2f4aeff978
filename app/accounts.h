#pragma once
// The accounts table xs_user and the login log xs_loginlog.
//
// Names are compared by their key (app/user_name.h), the same on every
// backend: letter case, blanks at the ends, full-width forms and the like do
// not tell accounts apart. A name is stored trimmed and NFKC-normalised.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/device_cookie.h"
#include "app/local_time.h"
#include "app/login_throttle.h"
#include "app/password_hash.h"
#include "app/password_hasher.h"
#include "app/rate_limiter.h"
#include "db/account_table.h"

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
  // Posts and completions, per account.
  std::shared_ptr<RateLimiter> action_limiter = std::make_shared<RateLimiter>(RatePolicy{20, 2});
  // Registrations per client address, and of all addresses together.
  std::shared_ptr<RateLimiter> registration_limiter =
      std::make_shared<RateLimiter>(RatePolicy{300, 60.0 / 3600});
  std::shared_ptr<RateLimiter> registration_total = std::make_shared<RateLimiter>(RatePolicy{1000, 600.0 / 3600, 1});
  // Signs the device cookies of browsers that logged in.
  std::shared_ptr<const DeviceCookies> device_cookies =
      std::make_shared<DeviceCookies>(DeviceCookies::NewKey(), std::chrono::hours(24 * 180));
};

// A name no account may have: a control, format or private-use character,
// or scripts mixed as look-alikes mix them.
class InvalidUserName : public std::runtime_error {
 public:
  InvalidUserName() : std::runtime_error("the user name holds a character no name may hold") {}
};

// The account a login found: its stored name and its level.
struct Account {
  std::string name;
  std::string level;
};

// At start-up: gives each account without a name key (made by an earlier
// version) its key, and logs the accounts whose keys collide (they keep
// logging in by their exact stored name). Throws db::DatabaseError.
void PrepareNameKeys(const db::Database& database);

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
  // As CheckLogin, with the stored name of the account: `user` names it by
  // any spelling of its key, or, for an account without a key, exactly.
  std::optional<Account> CheckAccount(std::string_view user, std::string_view password) const;

  // Creates an account: 1 on success, 0 when the name (its key) is taken,
  // blank, or when the password is empty and no initial password is set.
  // The name is stored trimmed and NFKC-normalised. Throws InvalidUserName
  // (nothing written) for a name no account may have. The account gets the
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
  PasswordHasher& hasher() const { return *options_.hasher; }

  db::AccountTable table_;
  AccountOptions options_;
};

}  // namespace app
