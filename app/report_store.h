#pragma once
// The weekly report table zhoubao as one session sees it.
//
// The grid query is every task, newest first ("select * from zhoubao order by
// id desc"). A session sees the set of tasks as of its last Refresh (also done
// by Post and Complete): tasks posted later by other sessions show up only
// after that. The store never holds the table in memory: the grid reads one
// page of rows at a time, the export walks a cursor that fetches in batches;
// the texts of a page are those of the table when the page is read.
#include <array>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/local_time.h"
#include "db/task_page.h"
#include "db/task_record.h"
#include "db/task_schema.h"
#include "db/task_table.h"
#include "db/task_walk.h"

namespace db {
class Database;
}

namespace app {

// One row of zhoubao.
using Task = db::TaskRecord;

// The columns of zhoubao, in table order (the names of db::kTaskSchema).
inline constexpr std::array<std::string_view, db::kTaskSchema.size()> kTaskColumns = [] {
  std::array<std::string_view, db::kTaskSchema.size()> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = db::kTaskSchema[i].name;
  return names;
}();

// The position of `column` in kTaskColumns; kTaskColumns.size() for an unknown name.
std::size_t TaskColumnIndex(std::string_view column);

// The values written when a task is completed.
using TaskCompletion = db::TaskCompletion;

// A forward-only walk over the grid query as of a refresh, newest first. It
// fetches a batch of rows per round trip and holds no connection between
// batches. While the caller works through one batch, the next is fetched on
// a helper thread, so that an export's reading and writing overlap.
class TaskCursor {
 public:
  TaskCursor(TaskCursor&&) noexcept;
  TaskCursor& operator=(TaskCursor&&) noexcept;
  // Waits for a fetch still running; its result or error is dropped.
  ~TaskCursor();

  // Moves to the next task and fills `task`; false after the last one.
  // Throws db::DatabaseError.
  bool Next(Task& task);

 private:
  friend class ReportStore;
  TaskCursor(const db::TaskTable& table, long long bound, std::size_t batch_size);

  class AheadFetcher;

  // The batch of ids below `before`: the one fetched ahead, else a new fetch.
  std::vector<Task> TakeBatch(long long before);

  const db::TaskTable* table_;
  long long before_id_;  // next batch: ids below this one
  std::size_t batch_size_;
  std::vector<Task> batch_;
  std::size_t next_ = 0;
  bool exhausted_ = false;
  std::unique_ptr<AheadFetcher> ahead_;  // fetches the batch after batch_, once one may follow
  bool ahead_started_ = false;           // a fetch ahead was started and not yet taken
  bool fetch_in_place_ = false;          // no helper thread could be had
};

class ReportStore {
 public:
  // Opens the grid query: the grid shows the tasks of the table as it is now
  // (a first Refresh, whose count of them waits until it is asked for: a
  // session that never shows the grid never counts the table). Throws
  // db::DatabaseError.
  explicit ReportStore(const db::Database& database, Clock clock = SystemClock());
  ~ReportStore();
  ReportStore(const ReportStore&) = delete;
  ReportStore& operator=(const ReportStore&) = delete;

  // Re-reads which tasks the grid shows. Throws db::DatabaseError.
  void Refresh();

  // Number of tasks of the grid as of the last refresh. Throws
  // db::DatabaseError.
  std::size_t RowCount() const;

  // Up to `count` tasks of the grid starting at the 0-based position
  // `offset`, newest first, as of the last refresh (a task deleted since is
  // left out). A page read before, the one after or before it, and the last
  // page are found by key rather than by counting rows from the top or from
  // the bottom. The page read last is kept
  // with the table's change stamp it was read under: asked for again while
  // the stamp is the same (nobody changed a task since), it is not read
  // again. Throws db::DatabaseError.
  std::vector<Task> Rows(std::size_t offset, std::size_t count) const;
  // The same page as a grid shows it: the ids and the texts of the columns of
  // db::kTaskSchema at `columns`, the only columns read. The page kept is
  // the one read last, for its columns: while it serves, the very page given
  // before (the same pointer), copied nowhere. Never null.
  std::shared_ptr<const db::TaskPage> SharedPage(std::size_t offset, std::size_t count,
                                                 const std::vector<std::size_t>& columns) const;

  // A cursor over the whole grid as of the last refresh.
  TaskCursor OpenCursor(std::size_t batch_size = 500) const;

  // The same tasks read once for an export: the columns of db::kTaskSchema
  // at `columns` only, on a connection of the walk's own. nullptr when the
  // database allows no second connection (then the cursor serves). Throws
  // db::DatabaseError.
  std::unique_ptr<db::TaskWalk> OpenWalk(const std::vector<std::size_t>& columns) const;

  // The position of the first task at or after position `from` of the grid
  // (as of the last refresh) whose column of db::kTaskSchema at one of
  // `columns` contains `text`, ASCII letters in any case; nothing when none
  // does. The database searches, within find_timeout(); past it
  // db::TaskSearchTimeout is thrown. Throws db::DatabaseError.
  std::optional<std::size_t> Find(const std::vector<std::size_t>& columns, std::string_view text,
                                  std::size_t from) const;
  std::chrono::milliseconds find_timeout() const { return find_timeout_; }
  void set_find_timeout(std::chrono::milliseconds timeout) { find_timeout_ = timeout; }

  // Finds the task whose id is `id` (decimal text, as the grid shows it) in
  // the table as it is now. Nothing when there is none or the text is no id.
  // Throws db::DatabaseError.
  std::optional<Task> Locate(std::string_view id) const;

  // Inserts a task posted now by `sfabr` with the project name `xiangmmc`;
  // the database assigns the id, which is returned. Refreshes. Throws
  // db::DatabaseError.
  long long Post(std::string_view sfabr, std::string_view xiangmmc);

  // Writes `values` into the task whose id is `id`; a task that is not there
  // (deleted meanwhile, or `id` is no id) is left alone and the result is
  // false. Refreshes in every case. Throws db::DatabaseError.
  bool Complete(std::string_view id, const TaskCompletion& values);

 private:
  // Whether the nearest known position after `offset` is closer than
  // `skip_below` rows, and near.
  bool NearerFromAbove(std::size_t offset, std::size_t skip_below) const;
  // The id of the task at `offset` counted back from that position (which
  // NearerFromAbove found); nothing when that many tasks are no longer there.
  std::optional<long long> StartFromAbove(std::size_t offset) const;
  // Notes that the task at `offset` is the first with an id at most `id`.
  void NoteStart(std::size_t offset, long long id) const;

  db::TaskTable table_;
  Clock clock_;
  std::chrono::milliseconds find_timeout_{2000};
  long long bound_ = 0;  // highest id the grid shows: its view as of the last refresh
  mutable std::optional<std::size_t> row_count_;  // not counted yet after the opening
  // Positions of the view whose task is known, since the last refresh: the
  // grid's task at that position is the first with an id at most the value.
  // Position 0 is bound_. Bounded; cleared when it fills up.
  mutable std::map<std::size_t, long long> starts_;
  // The page read last, with what it was read under.
  struct KeptPage {
    std::size_t offset = 0;
    std::size_t count = 0;
    long long bound = 0;
    long long stamp = 0;
    std::vector<std::size_t> columns;
    std::shared_ptr<db::TaskPage> page;  // handed out as const only
  };
  mutable std::optional<KeptPage> kept_page_;

  // The change stamp and, unless it is `known`, the tasks at `offset`, read
  // from the nearest known position.
  // A page read may be made in the storage of `reuse` (see
  // db::TaskTable::StampedPage).
  db::StampedTaskPage ReadPage(std::size_t offset, std::size_t count, const std::vector<std::size_t>& columns,
                               std::optional<long long> known, db::TaskPage* reuse) const;
  // Keeps where the tasks of `ids`, read at `offset`, start and end.
  void NoteStarts(std::size_t offset, const std::vector<long long>& ids) const;
};

}  // namespace app
