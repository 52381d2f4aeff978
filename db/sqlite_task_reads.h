#pragma once
// The reads of a page view on SQLite's own reader (see sqlite_reader.h): the
// change stamp and a page of tasks, stepped directly, each value read as the
// type it is stored as.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "db/task_page.h"
#include "db/task_page_columns.h"

namespace db {

class SqliteReader;

// On SQLite every change moves slot 0's v (see schema.cpp): one row read.
inline constexpr const char* kSqliteStampText = "SELECT v FROM zhoubao_count WHERE id = 0";

// The page read of some columns, below a bound, newest first (TaskTable::Page).
class SqlitePageRead {
 public:
  explicit SqlitePageRead(const std::vector<std::size_t>& columns);

  const std::vector<std::size_t>& columns() const { return plan_.columns(); }

  // Up to `limit` tasks with ids up to `upper` after skipping `skip`, into
  // `out` (what it held is replaced; the storage of its rows' texts is
  // reused). Throws SqliteReadError, with `out` left part filled.
  void Run(SqliteReader& reader, long long upper, long long limit, long long skip, TaskPage& out) const;

 private:
  PageColumns plan_;
  std::string text_;
};

// The change stamp. Throws SqliteReadError.
long long SqliteChangeStamp(SqliteReader& reader);

// The change stamp and, unless it is `known`, the page of `read`, in one read
// of the database, so the page is of the state the stamp tells. A page read
// is made in the storage of `reuse` when given (see TaskTable::StampedPage).
// Throws SqliteReadError.
StampedTaskPage SqliteStampedPage(SqliteReader& reader, const SqlitePageRead& read, std::optional<long long> known,
                                  long long upper, long long limit, long long skip, TaskPage* reuse);

}  // namespace db
