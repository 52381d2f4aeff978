/*
 * Looks up, creates and updates login accounts and records logins, with each method running its
 * SQL through the Database. An account is matched by its name key, or by its exact stored name
 * when it has none. Callers pass lookup keys ready-made, while key_of_ computes the keys of stored
 * names that lack one, so both must follow the same mapping. InsertUnlessTaken checks and inserts
 * in one transaction; a KeyTaken call before it is just a preliminary answer.
 */
#include "db/account_table.h"

#include <soci/soci.h>

#include <utility>

#include "db/account_keys.h"
#include "db/database.h"

namespace db {
namespace {

// The account found by `query` with the one value `value`.
std::optional<AccountRecord> FindAccount(soci::session& sql, const char* query, const std::string& value) {
  AccountRecord row;
  soci::indicator upass_ind = soci::i_ok;
  soci::indicator ulevel_ind = soci::i_ok;
  // The columns are bound to row's members by position, so every query passed in must select
  // uname, upass and ulevel in that order.
  soci::statement st = (sql.prepare << query, soci::into(row.uname), soci::into(row.upass, upass_ind),
                        soci::into(row.ulevel, ulevel_ind), soci::use(value, "v"));
  st.execute();
  if (!st.fetch()) return std::nullopt;
  // A null password is flagged as well as emptied, so callers can tell it from an empty one. A
  // null level simply becomes an empty string.
  row.upass_null = upass_ind == soci::i_null;
  if (row.upass_null) row.upass.clear();
  if (ulevel_ind == soci::i_null) row.ulevel.clear();
  return row;
}

// An account without a key (its key collides with another's) is found by
// its exact stored name only; every other by its key.
std::optional<AccountRecord> SelectByNameOrKey(soci::session& sql, Backend backend, const std::string& typed,
                                               const std::string& key) {
  // On MySQL the plain comparison follows the column's collation, which may treat differently
  // written names as equal; BINARY narrows it to the same bytes.
  const char* exact = backend == Backend::kMysql
                          ? "SELECT uname, upass, ulevel FROM xs_user WHERE uname_key IS NULL AND uname = :v "
                            "AND BINARY uname = :v"
                          : "SELECT uname, upass, ulevel FROM xs_user WHERE uname_key IS NULL AND uname = :v";
  std::optional<AccountRecord> row = FindAccount(sql, exact, typed);
  // An exact match on a keyless account wins over a key match, and an empty key is never looked
  // up.
  if (row || key.empty()) return row;
  return FindAccount(sql, "SELECT uname, upass, ulevel FROM xs_user WHERE uname_key = :v", key);
}

bool KeyTakenOn(soci::session& sql, const AccountTable::KeyOf& key_of, const std::string& key) {
  long long count = 0;
  sql << "SELECT COUNT(*) FROM xs_user WHERE uname_key = :k", soci::into(count), soci::use(key, "k");
  if (count > 0) return true;
  // Names left without a key still reserve it: if two old accounts share a key, the count above is
  // 0 but this loop finds them, so a new account cannot claim it. The cost grows with the number
  // of keyless accounts.
  for (const std::string& name : NamesWithoutKey(sql)) {
    if (key_of(name) == key) return true;
  }
  return false;
}

}  // namespace

AccountTable::AccountTable(const Database& database, KeyOf key_of)
    : database_(database), key_of_(std::move(key_of)) {}

std::optional<AccountRecord> AccountTable::FindByNameOrKey(const std::string& typed, const std::string& key) const {
  std::optional<AccountRecord> row;
  database_.RunRead([&](soci::session& sql) { row = SelectByNameOrKey(sql, database_.backend(), typed, key); });
  return row;
}

bool AccountTable::KeyTaken(const std::string& key) const {
  bool taken = false;
  database_.RunRead([&](soci::session& sql) { taken = KeyTakenOn(sql, key_of_, key); });
  return taken;
}

bool AccountTable::InsertUnlessTaken(const NewAccount& account) const {
  bool inserted = false;
  // Safe to repeat: every attempt checks the key again inside the
  // transaction, so one that lost to a concurrent insert of the same key on
  // another node writes nothing the next time.
  database_.RunInTransactionRetrying([&](soci::session& sql) {
    // Assigned anew on each attempt, so the value returned belongs to the last one and not to an
    // attempt that was rolled back.
    inserted = !KeyTakenOn(sql, key_of_, account.uname_key);
    if (!inserted) return;
    sql << "INSERT INTO xs_user (uname, upass, ulevel, udate, uname_key) VALUES (:u, :p, :l, :d, :k)",
        soci::use(account.uname, "u"), soci::use(account.upass, "p"), soci::use(account.ulevel, "l"),
        soci::use(account.udate, "d"), soci::use(account.uname_key, "k");
  });
  return inserted;
}

void AccountTable::ReplaceClearPassword(const std::string& uname, const std::string& clear,
                                        const std::string& hash) const {
  // The old password is part of the condition, so a password changed since it was read is not
  // overwritten. The update then matches no row, and the caller is not told.
  const char* statement = database_.backend() == Backend::kMysql
                              ? "UPDATE xs_user SET upass = :h WHERE BINARY uname = :u AND BINARY upass = :p"
                              : "UPDATE xs_user SET upass = :h WHERE uname = :u AND upass = :p";
  database_.Run([&](soci::session& sql) {
    sql << statement, soci::use(hash, "h"), soci::use(uname, "u"), soci::use(clear, "p");
  });
}

void AccountTable::LogLogin(const std::string& uname, const std::string& ip, const std::string& ontime) const {
  database_.Run([&](soci::session& sql) {
    sql << "INSERT INTO xs_loginlog (uname, ip, ontime) VALUES (:u, :i, :t)", soci::use(uname, "u"),
        soci::use(ip, "i"), soci::use(ontime, "t");
  });
}

}  // namespace db
