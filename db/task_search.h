#pragma once
// The report grid's find, run by the database: the newest task at or below
// an id whose fields hold a text, ignoring the case of ASCII letters, as the
// grid shows them (the id in decimal, texts as stored). The database scans
// or looks up its index; the program fetches one id. A search that takes longer than its bound is
// stopped and throws TaskSearchTimeout.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "db/database_error.h"

namespace db {

class Database;

class TaskSearchTimeout : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// The newest id at most `upper` of a task whose column of kTaskSchema at one
// of `columns` contains `text` (well-formed UTF-8, as the forms' texts are);
// nothing when none does. On SQLite a text of three or more characters is
// looked up in the find index (task_find_index.h), a shorter one scanned; on
// MySQL the find texts (task_find_text.h) are scanned when they hold the
// fields searched, else zhoubao.
// Throws TaskSearchTimeout past `limit`, DatabaseError otherwise.
std::optional<long long> FindTask(const Database& database, const std::vector<std::size_t>& columns,
                                  std::string_view text, long long upper, std::chrono::milliseconds limit);

// Tasks with ids above `lower` and at most `upper`. Throws DatabaseError.
long long CountTasksBetween(const Database& database, long long lower, long long upper);

// The id `steps` tasks above (newer than) `id`, counting the next newer as 1;
// nothing when there are fewer. Throws DatabaseError.
std::optional<long long> TaskIdAbove(const Database& database, long long id, long long steps);

}  // namespace db
