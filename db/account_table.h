#pragma once
// Every statement on the accounts table xs_user and the login log
// xs_loginlog, over the shared pool. The callers see accounts and texts only:
// the SQL, the bindings and the differences between SQLite and MySQL stay
// here.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace db {

class Database;

// One row of xs_user as a login reads it. NULL texts read as empty.
struct AccountRecord {
  std::string uname;
  std::string upass;
  bool upass_null = false;  // no verifier at all: nobody logs in
  std::string ulevel;
};

// The values of a new row of xs_user.
struct NewAccount {
  std::string uname;
  std::string upass;
  std::string ulevel;
  std::string udate;
  std::string uname_key;
};

class AccountTable {
 public:
  // The key of a name, as stored in uname_key: the comparison of names
  // belongs to the caller.
  using KeyOf = std::function<std::string(std::string_view)>;

  // `database` must outlive the table.
  AccountTable(const Database& database, KeyOf key_of);

  // The account named exactly `typed` among those without a key (their keys
  // collide), else the one holding `key` (none for an empty key).
  std::optional<AccountRecord> FindByNameOrKey(const std::string& typed, const std::string& key) const;
  // Whether an account holds `key`, or has no key but a name of that key.
  bool KeyTaken(const std::string& key) const;
  // Inserts `account` unless its key is taken, both in one transaction that
  // runs again when aborted for a conflict; false when taken.
  bool InsertUnlessTaken(const NewAccount& account) const;
  // Replaces the clear-text verifier `clear` of the account named exactly
  // `uname` (byte-wise, also on MySQL) by `hash`; any other row is left.
  void ReplaceClearPassword(const std::string& uname, const std::string& clear, const std::string& hash) const;
  // Writes one row of the login log.
  void LogLogin(const std::string& uname, const std::string& ip, const std::string& ontime) const;

  // Every method throws DatabaseError.

 private:
  const Database& database_;
  KeyOf key_of_;
};

}  // namespace db
