#include "db/resume_token_table.h"

#include <soci/soci.h>

namespace db {

// Safe to repeat, like the writes below: an insert aborted for a conflict
// (another node's sweep of the same rows) stored nothing.
void ResumeTokenTable::Insert(const std::string& hash, const std::string& uname, long long now) const {
  database_.RunInTransactionRetrying([&](soci::session& sql) {
    sql << "INSERT INTO resume_token (token_hash, uname, last_used) VALUES (:h, :u, :t)", soci::use(hash, "h"),
        soci::use(uname, "u"), soci::use(now, "t");
  });
}

std::optional<ResumeTokenRow> ResumeTokenTable::Find(const std::string& hash) const {
  ResumeTokenRow row;
  bool found = false;
  database_.RunRead([&](soci::session& sql) {
    sql << "SELECT uname, last_used FROM resume_token WHERE token_hash = :h", soci::into(row.uname),
        soci::into(row.last_used), soci::use(hash, "h");
    found = sql.got_data();
  });
  if (!found) return std::nullopt;
  return row;
}

// MySQL counts only the rows an UPDATE changes, not those it finds, so the
// count cannot tell whether the token is there (see Find). This and the
// deletes below are safe to repeat too, so each is tried again when a
// cluster aborts it for another node's write to the same rows (another
// process resuming the same browser, a sweep) rather than failing the
// request.
void ResumeTokenTable::Touch(const std::string& hash, long long now) const {
  database_.RunInTransactionRetrying([&](soci::session& sql) {
    sql << "UPDATE resume_token SET last_used = :t WHERE token_hash = :h", soci::use(now, "t"), soci::use(hash, "h");
  });
}

void ResumeTokenTable::Delete(const std::string& hash) const {
  database_.RunInTransactionRetrying([&](soci::session& sql) { sql << "DELETE FROM resume_token WHERE token_hash = :h", soci::use(hash, "h"); });
}

void ResumeTokenTable::DeleteUsedBefore(long long before) const {
  database_.RunInTransactionRetrying([&](soci::session& sql) {
    sql << "DELETE FROM resume_token WHERE last_used < :b", soci::use(before, "b");
  });
}

}  // namespace db
