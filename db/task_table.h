#pragma once
// Every statement on the task table zhoubao, over the shared pool. The
// callers see tasks and numbers only: the SQL, the bindings and the
// differences between SQLite and MySQL stay here.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/task_page.h"
#include "db/task_record.h"

namespace db {

class Database;
class SqlitePageRead;

class TaskTable {
 public:
  // `database` must outlive the table. Used by one thread at a time.
  explicit TaskTable(const Database& database);
  ~TaskTable();
  TaskTable(const TaskTable&) = delete;
  TaskTable& operator=(const TaskTable&) = delete;

  const Database& database() const { return database_; }

  // The highest id (0 for an empty table). Throws DatabaseError.
  long long MaxId() const;
  // The highest id, the number of tasks and the change stamp (see
  // ChangeStamp), from one state of the table.
  struct Extent {
    long long bound = 0;
    long long count = 0;
    std::optional<long long> stamp;
  };
  Extent CurrentExtent() const;
  // A number that grows with every insert, update and delete of a task, by
  // anyone, read without touching the tasks; nothing when the database keeps
  // no counter (see schema.h). Two equal stamps mean an unchanged table.
  std::optional<long long> ChangeStamp() const;
  // The change stamp and, unless it is `known`, the page that Page gives,
  // from one state of the table where the database allows (SQLite: one read
  // of its own reader); elsewhere the stamp is read first, so that a change
  // made meanwhile moves it past the page read after it. Without a stamp
  // the page is always read. A page read may be made in the storage of
  // `reuse` (a page of the caller's that nobody else holds): its texts'
  // buffers serve again; it is emptied then, and left as it is when no page
  // is read. After a throw it may be emptied or part overwritten.
  StampedTaskPage StampedPage(std::optional<long long> known, const std::vector<std::size_t>& columns,
                              long long upper, long long limit, long long skip, TaskPage* reuse = nullptr) const;
  // Tasks with ids up to `bound`.
  long long CountUpTo(long long bound) const;

  // Up to `limit` tasks with ids up to `upper`, newest first, after skipping
  // `skip` of them: their ids and the texts of the columns of kTaskSchema at
  // `columns` (an unknown position gives an empty text), the only columns read.
  TaskPage Page(const std::vector<std::size_t>& columns, long long upper, long long limit, long long skip) const;
  // Up to `limit` tasks with ids above `lower` and up to `upper`, oldest
  // first, after skipping `skip` of them, as Page gives them.
  TaskPage PageAbove(const std::vector<std::size_t>& columns, long long lower, long long upper, long long limit,
                     long long skip) const;
  // The same as whole tasks.
  std::vector<TaskRecord> Page(long long upper, long long limit, long long skip) const;
  std::vector<TaskRecord> PageAbove(long long lower, long long upper, long long limit, long long skip) const;
  // Up to `limit` tasks with ids below `before`, newest first.
  std::vector<TaskRecord> Below(long long before, long long limit) const;
  std::optional<TaskRecord> Find(long long id) const;

  // Inserts a task; the database assigns its id, which is returned.
  long long Insert(const std::string& sdate, const std::string& sfabr, const std::string& xiangmmc) const;
  // Writes `values` into the task `id`; false when there is none.
  bool Complete(long long id, const TaskCompletion& values) const;

 private:
  class PageQuery;
  class StampQuery;

  const Database& database_;
  // SQLite without readers (in memory): the page read, prepared once per
  // pooled connection it ran on (preparing it cost more than fetching a page
  // of rows).
  mutable std::map<const void*, std::unique_ptr<PageQuery>> page_queries_;
  mutable std::map<const void*, std::unique_ptr<StampQuery>> stamp_queries_;  // likewise
  // SQLite's own readers: the page read's text and plan, made again only
  // when the columns asked for differ (each reader keeps its statement).
  mutable std::unique_ptr<SqlitePageRead> sqlite_page_;
  const SqlitePageRead& SqlitePage(const std::vector<std::size_t>& columns) const;
};

}  // namespace db
