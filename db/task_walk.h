#pragma once
// One pass over the tasks of the report, newest first, for an export: one
// prepared statement over exactly the columns asked for, on a connection of
// the walk's own (the pool's connections stay free for the pages), the rows
// streamed from the database as they are read rather than fetched whole.
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace db {

class Database;

class TaskWalk {
 public:
  virtual ~TaskWalk() = default;

  // To the next task; false after the last. Throws DatabaseError.
  virtual bool Next() = 0;
  // The walked column `index` (its place in the list the walk was opened
  // with) of the current task as stored; NULL reads as empty. Valid until
  // Next().
  virtual std::string_view Text(std::size_t index) = 0;
  // The same, of an id or a flag column, as a number; NULL reads as 0.
  // Throws DatabaseError for a value that is no integer.
  virtual long long Integer(std::size_t index) = 0;
};

// Opens a walk over the tasks with ids up to `bound`, newest first, reading
// the columns of kTaskSchema at `columns`. nullptr when the database cannot
// be reached from a second connection (an SQLite database in memory).
// Throws DatabaseError.
std::unique_ptr<TaskWalk> OpenTaskWalk(const Database& database, const std::vector<std::size_t>& columns,
                                       long long bound);

}  // namespace db
