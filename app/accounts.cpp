#include "app/accounts.h"

#include <soci/soci.h>
#include <spdlog/spdlog.h>

#include <utility>

#include "app/user_name.h"
#include "db/account_keys.h"
#include "db/database.h"

namespace app {
namespace {

struct AccountRow {
  bool found = false;
  std::string uname;
  std::string upass;
  bool upass_null = false;
  std::string ulevel;
};

// The account found by `query` with the one value `value`.
AccountRow FindAccount(soci::session& sql, const char* query, const std::string& value) {
  AccountRow row;
  soci::indicator upass_ind = soci::i_ok;
  soci::indicator ulevel_ind = soci::i_ok;
  soci::statement st = (sql.prepare << query, soci::into(row.uname), soci::into(row.upass, upass_ind),
                        soci::into(row.ulevel, ulevel_ind), soci::use(value, "v"));
  st.execute();
  if (st.fetch()) {
    row.found = true;
    row.upass_null = upass_ind == soci::i_null;
    if (row.upass_null) row.upass.clear();
    if (ulevel_ind == soci::i_null) row.ulevel.clear();
  }
  return row;
}

// An account without a key (its key collides with another's) is found by
// its exact stored name only; every other by its key.
AccountRow FindByNameOrKey(soci::session& sql, db::Backend backend, const std::string& typed, const std::string& key) {
  const char* exact = backend == db::Backend::kMysql
                          ? "SELECT uname, upass, ulevel FROM xs_user WHERE uname_key IS NULL AND uname = :v "
                            "AND BINARY uname = :v"
                          : "SELECT uname, upass, ulevel FROM xs_user WHERE uname_key IS NULL AND uname = :v";
  AccountRow row = FindAccount(sql, exact, typed);
  if (row.found || key.empty()) return row;
  return FindAccount(sql, "SELECT uname, upass, ulevel FROM xs_user WHERE uname_key = :v", key);
}

// Whether an account holds `key`, or has no key (a collision) but a name of that key.
bool KeyTaken(soci::session& sql, const std::string& key) {
  long long count = 0;
  sql << "SELECT COUNT(*) FROM xs_user WHERE uname_key = :k", soci::into(count), soci::use(key, "k");
  if (count > 0) return true;
  soci::rowset<std::string> keyless = (sql.prepare << "SELECT uname FROM xs_user WHERE uname_key IS NULL");
  for (const std::string& name : keyless) {
    if (UserNameKey(name) == key) return true;
  }
  return false;
}

}  // namespace

Accounts::Accounts(const db::Database& database, AccountOptions options)
    : database_(database), options_(std::move(options)) {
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
  AccountRow row;
  database_.RunRead([&](soci::session& sql) { row = FindByNameOrKey(sql, database_.backend(), typed, key); });
  // An account without any verifier cannot be logged into. Every path spends
  // one argon2id verification, so the time does not tell names apart.
  if (!row.found || row.upass_null) {
    hasher().VerifyDummy(password, options_.password_cost);
    return std::nullopt;
  }
  const bool hashed = IsPasswordHash(row.upass);
  if (!hashed) hasher().VerifyDummy(password, options_.password_cost);
  if (!hasher().Verify(password, row.upass)) return std::nullopt;
  if (!hashed) {
    // A clear-text verifier from an earlier version: replace it by a hash now
    // that the password is known. Only that exact row is touched (byte-wise
    // comparison also on MySQL), and a failure here (a busy pool included)
    // does not spoil the login.
    try {
      const std::string hash = hasher().Hash(password, options_.password_cost);
      const char* statement = database_.backend() == db::Backend::kMysql
                                  ? "UPDATE xs_user SET upass = :h WHERE BINARY uname = :u AND BINARY upass = :p"
                                  : "UPDATE xs_user SET upass = :h WHERE uname = :u AND upass = :p";
      database_.Run([&](soci::session& sql) {
        sql << statement, soci::use(hash, "h"), soci::use(row.uname, "u"), soci::use(row.upass, "p");
      });
    } catch (const std::exception& error) {
      spdlog::warn("Could not replace a clear-text password by a hash: {}", error.what());
    }
  }
  return Account{row.uname, row.ulevel};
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
  bool taken = false;
  database_.RunRead([&](soci::session& sql) { taken = KeyTaken(sql, key); });
  if (taken) return 0;

  // Hash without holding a connection: it is the slow part.
  const std::string hash = hasher().Hash(secret, options_.password_cost);
  const std::string level(kSelfRegisteredLevel);
  const std::string created = CreationTimeText(options_.clock());
  bool inserted = false;
  try {
    // Safe to repeat: every attempt checks the name again inside the
    // transaction, so one that lost to a concurrent registration of the same
    // name on another node writes nothing the next time.
    database_.RunInTransactionRetrying([&](soci::session& sql) {
      inserted = !KeyTaken(sql, key);
      if (!inserted) return;
      sql << "INSERT INTO xs_user (uname, upass, ulevel, udate, uname_key) VALUES (:u, :p, :l, :d, :k)",
          soci::use(name, "u"), soci::use(hash, "p"), soci::use(level, "l"), soci::use(created, "d"),
          soci::use(key, "k");
    });
  } catch (const db::DatabaseError&) {
    // Another session may have registered the name since the lookup: the
    // unique key then rejects this row, which is a taken name, not a failure.
    database_.RunRead([&](soci::session& sql) { taken = KeyTaken(sql, key); });
    if (taken) return 0;
    throw;
  }
  return inserted ? 1 : 0;
}

std::optional<std::string> Accounts::LevelOf(std::string_view user) const {
  const std::string name(user);
  const std::string key = UserNameKey(user);
  AccountRow row;
  database_.RunRead([&](soci::session& sql) { row = FindByNameOrKey(sql, database_.backend(), name, key); });
  if (!row.found) return std::nullopt;
  return row.ulevel;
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
  const std::string name(user);
  const std::string address(ip);
  const std::string when = LocalTimeText(options_.clock());
  database_.Run([&](soci::session& sql) {
    sql << "INSERT INTO xs_loginlog (uname, ip, ontime) VALUES (:u, :i, :t)", soci::use(name, "u"),
        soci::use(address, "i"), soci::use(when, "t");
  });
}

}  // namespace app
