#pragma once
// The table of resume tokens: a signed-in session's way back after a change
// of process. It holds only a token's hash, never the token, with the
// account it belongs to and when it was last used (seconds since the epoch,
// the same on every process and node).
#include <optional>
#include <string>

#include "db/database.h"

namespace db {

struct ResumeTokenRow {
  std::string uname;
  long long last_used = 0;
};

class ResumeTokenTable {
 public:
  explicit ResumeTokenTable(const Database& database) : database_(database) {}

  void Insert(const std::string& hash, const std::string& uname, long long now) const;
  std::optional<ResumeTokenRow> Find(const std::string& hash) const;
  void Touch(const std::string& hash, long long now) const;
  void Delete(const std::string& hash) const;
  // Removes every token last used before `before`.
  void DeleteUsedBefore(long long before) const;

 private:
  const Database& database_;
};

}  // namespace db
