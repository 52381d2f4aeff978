#include "app/accounts.h"

#include <spdlog/spdlog.h>

#include <utility>

#include "app/user_name.h"
#include "db/account_keys.h"
#include "db/database_error.h"

namespace app {

Accounts::Accounts(const db::Database& database, AccountOptions options)
    : table_(database, UserNameKey), options_(std::move(options)) {
  if (!options_.clock) options_.clock = SystemClock();
  if (!options_.hasher) options_.hasher = DefaultPasswordHasher();
  // An empty initial password is no password.
  if (options_.initial_password && options_.initial_password->empty()) options_.initial_password.reset();
}

std::optional<std::string> Accounts::CheckLogin(std::string_view user, std::string_view password) const {
  std::optional<Account> account = CheckAccount(user, password);
  if (!account) return std::nullopt;
  return std::move(account->level);
}

std::optional<Account> Accounts::CheckAccount(std::string_view user, std::string_view password) const {
  const std::string typed(user);
  const std::string key = UserNameKey(user);
  const std::optional<db::AccountRecord> row = table_.FindByNameOrKey(typed, key);
  // An account without any verifier cannot be logged into. Every path spends
  // one argon2id verification, so the time does not tell names apart.
  if (!row || row->upass_null) {
    hasher().VerifyDummy(password, options_.password_cost);
    return std::nullopt;
  }
  const bool hashed = IsPasswordHash(row->upass);
  if (!hashed) hasher().VerifyDummy(password, options_.password_cost);
  if (!hasher().Verify(password, row->upass)) return std::nullopt;
  if (!hashed) {
    // A clear-text verifier from an earlier version: replace it by a hash now
    // that the password is known. Only that exact row is touched (byte-wise
    // comparison also on MySQL), and a failure here (a busy pool included)
    // does not spoil the login.
    try {
      table_.ReplaceClearPassword(row->uname, row->upass, hasher().Hash(password, options_.password_cost));
    } catch (const std::exception& error) {
      spdlog::warn("Could not replace a clear-text password by a hash: {}", error.what());
    }
  }
  return Account{row->uname, row->ulevel};
}

int Accounts::Register(std::string_view user, std::string_view password) const {
  std::string secret(password);
  if (secret.empty()) {
    if (!options_.initial_password) return 0;
    secret = *options_.initial_password;
  }
  std::optional<UserName> normalized = NormalizeUserName(user);
  if (!normalized) throw InvalidUserName();
  if (normalized->name.empty()) return 0;
  const std::string& name = normalized->name;
  const std::string& key = normalized->key;
  if (table_.KeyTaken(key)) return 0;

  // Hash without holding a connection: it is the slow part.
  const std::string hash = hasher().Hash(secret, options_.password_cost);
  const db::NewAccount account{name, hash, std::string(kSelfRegisteredLevel), CreationTimeText(options_.clock()), key};
  try {
    return table_.InsertUnlessTaken(account) ? 1 : 0;
  } catch (const db::DatabaseError&) {
    // Another session may have registered the name since the lookup: the
    // unique key then rejects this row, which is a taken name, not a failure.
    if (table_.KeyTaken(key)) return 0;
    throw;
  }
}

std::optional<std::string> Accounts::LevelOf(std::string_view user) const {
  const std::string name(user);
  const std::string key = UserNameKey(user);
  std::optional<db::AccountRecord> row = table_.FindByNameOrKey(name, key);
  if (!row) return std::nullopt;
  return std::move(row->ulevel);
}

void PrepareNameKeys(const db::Database& database) {
  for (const db::NameKeyCollision& collision : db::FillNameKeys(database, UserNameKey)) {
    std::string names;
    for (const std::string& name : collision.names) names += (names.empty() ? "\"" : ", \"") + name + "\"";
    spdlog::warn("Accounts {} are one name by the comparison of names; each logs in by its exact stored name only",
                 names);
  }
}

void Accounts::LogLogin(std::string_view user, std::string_view ip) const {
  table_.LogLogin(std::string(user), std::string(ip), LocalTimeText(options_.clock()));
}

}  // namespace app
