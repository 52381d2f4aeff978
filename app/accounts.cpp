#include "app/accounts.h"

#include <soci/soci.h>
#include <spdlog/spdlog.h>

#include <utility>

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

// The first account whose name the database finds equal to `user`.
AccountRow FindAccount(soci::session& sql, const std::string& user) {
  AccountRow row;
  soci::indicator upass_ind = soci::i_ok;
  soci::indicator ulevel_ind = soci::i_ok;
  soci::statement st = (sql.prepare << "SELECT uname, upass, ulevel FROM xs_user WHERE uname = :u",
                        soci::into(row.uname), soci::into(row.upass, upass_ind), soci::into(row.ulevel, ulevel_ind),
                        soci::use(user, "u"));
  st.execute();
  if (st.fetch()) {
    row.found = true;
    row.upass_null = upass_ind == soci::i_null;
    if (row.upass_null) row.upass.clear();
    if (ulevel_ind == soci::i_null) row.ulevel.clear();
  }
  return row;
}

long long CountAccounts(soci::session& sql, const std::string& user) {
  long long count = 0;
  sql << "SELECT COUNT(*) FROM xs_user WHERE uname = :u", soci::into(count), soci::use(user, "u");
  return count;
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
  const std::string name(user);
  AccountRow row;
  database_.RunRead([&](soci::session& sql) { row = FindAccount(sql, name); });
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
  return row.ulevel;
}

int Accounts::Register(std::string_view user, std::string_view password) const {
  std::string secret(password);
  if (secret.empty()) {
    if (!options_.initial_password) return 0;
    secret = *options_.initial_password;
  }
  const std::string name(user);
  long long existing = 0;
  database_.RunRead([&](soci::session& sql) { existing = CountAccounts(sql, name); });
  if (existing > 0) return 0;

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
      inserted = CountAccounts(sql, name) == 0;
      if (!inserted) return;
      sql << "INSERT INTO xs_user (uname, upass, ulevel, udate) VALUES (:u, :p, :l, :d)", soci::use(name, "u"),
          soci::use(hash, "p"), soci::use(level, "l"), soci::use(created, "d");
    });
  } catch (const db::DatabaseError&) {
    // Another session may have registered the name since the lookup: the
    // unique key then rejects this row, which is a taken name, not a failure.
    database_.RunRead([&](soci::session& sql) { existing = CountAccounts(sql, name); });
    if (existing > 0) return 0;
    throw;
  }
  return inserted ? 1 : 0;
}

std::optional<std::string> Accounts::LevelOf(std::string_view user) const {
  const std::string name(user);
  AccountRow row;
  database_.RunRead([&](soci::session& sql) { row = FindAccount(sql, name); });
  if (!row.found) return std::nullopt;
  return row.ulevel;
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
