#pragma once
// Resume tokens: a signed-in session's way back to its account from any
// process, when the process that held the session is gone. A token is 32
// random bytes (hex) given to the browser; the database keeps only its
// SHA-256, so a copy of the table opens no account. A token lives while it is
// used within the idle time-out (the session time-out) and ends at logout.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/resume_token_table.h"

namespace app {

class ResumeTokens {
 public:
  // `now` gives seconds since the epoch (the wall clock: processes share it).
  ResumeTokens(const db::Database& database, std::chrono::seconds idle, std::function<long long()> now = {});

  // A new token for the account `uname`; also ends the tokens idle too long.
  std::string Issue(const std::string& uname) const;
  // The account of a live token, whose idle time restarts; nullopt for a
  // token that is malformed, unknown, ended or idle too long (then removed).
  std::optional<std::string> Account(std::string_view token) const;
  // Restarts a live token's idle time; false when it has ended meanwhile
  // (logged out on another process) or is idle too long.
  bool Touch(std::string_view token) const;
  void End(std::string_view token) const;

 private:
  long long Now() const;

  db::ResumeTokenTable table_;
  std::chrono::seconds idle_;
  std::function<long long()> now_;
};

}  // namespace app
