#include "app/report_store.h"

#include <system_error>

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <array>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "db/database.h"

namespace app {
namespace {

// Known positions of the grid's view that a store keeps (about a page of
// pages a session has been to).
constexpr std::size_t kMaxStarts = 256;

constexpr const char* kSelectColumns =
    "SELECT id, sdate, sfabr, xiangmmc, jiesr, chulfs, houxjh, haos, wentigl, sfgd, sfwc FROM zhoubao ";

// A task id given as text: decimal digits only (an optional sign), as the
// grid shows it. Anything else names no task.
std::optional<long long> ParseId(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (*begin == '+') ++begin;
  long long value = 0;
  auto [stop, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || stop != end || begin == end) return std::nullopt;
  return value;
}

// An integer column fetched as text (see TaskBinding); anything else fails
// the fetch as the backends' own number conversion does.
long long StoredInteger(const std::string& text) {
  const std::optional<long long> value = ParseId(text);
  if (!value) throw soci::soci_error("Cannot convert data.");
  return *value;
}

// Binds the columns of kSelectColumns to one Task; NULLs are cleared after
// each fetch (the driver leaves the target unchanged for them). The integer
// columns are fetched as text and read here: the MySQL backend reads every
// number through a string stream of its own, which cost more than all the
// rest of a row's fetch.
class TaskBinding {
 public:
  explicit TaskBinding(Task& task) : task_(task) {}

  void Into(soci::statement& st) {
    st.exchange(soci::into(id_));
    for (std::size_t i = 0; i < kTexts; ++i) st.exchange(soci::into(*Text(i), text_ind_[i]));
    st.exchange(soci::into(sfgd_, flag_ind_[0]));
    st.exchange(soci::into(sfwc_, flag_ind_[1]));
  }

  void AfterFetch() {
    for (std::size_t i = 0; i < kTexts; ++i) {
      if (text_ind_[i] == soci::i_null) Text(i)->clear();
    }
    task_.id = StoredInteger(id_);
    task_.sfgd = flag_ind_[0] != soci::i_null && StoredInteger(sfgd_) != 0;
    task_.sfwc = flag_ind_[1] != soci::i_null && StoredInteger(sfwc_) != 0;
  }

 private:
  static constexpr std::size_t kTexts = 8;
  std::string* Text(std::size_t i) {
    std::string* fields[kTexts] = {&task_.sdate, &task_.sfabr,  &task_.xiangmmc, &task_.jiesr,
                                   &task_.chulfs, &task_.houxjh, &task_.haos,     &task_.wentigl};
    return fields[i];
  }

  Task& task_;
  std::array<soci::indicator, kTexts> text_ind_{};
  std::array<soci::indicator, 2> flag_ind_{};
  std::string id_;
  std::string sfgd_;
  std::string sfwc_;
};

// Runs a select of kSelectColumns + `tail` with the bound values `uses` and
// appends every row to `out`.
template <typename... Uses>
void SelectTasks(soci::session& sql, const std::string& tail, std::vector<Task>& out, Uses&&... uses) {
  Task task;
  TaskBinding binding(task);
  soci::statement st(sql);
  binding.Into(st);
  (st.exchange(std::forward<Uses>(uses)), ...);
  st.alloc();
  st.prepare(kSelectColumns + tail);
  st.define_and_bind();
  st.execute();
  while (st.fetch()) {
    binding.AfterFetch();
    // Moved out: the next fetch assigns every bound field again.
    out.push_back(std::move(task));
  }
}

// One batch of the grid query: the tasks with ids below `before`, newest first.
std::vector<Task> FetchBatch(const db::Database& database, long long before, long long limit) {
  std::vector<Task> batch;
  database.RunRead([&](soci::session& sql) {
    SelectTasks(sql, "WHERE id < :before ORDER BY id DESC LIMIT :n", batch, soci::use(before, "before"),
                soci::use(limit, "n"));
  });
  return batch;
}

}  // namespace

std::size_t TaskColumnIndex(std::string_view column) {
  std::size_t index = 0;
  while (index < kTaskColumns.size() && kTaskColumns[index] != column) ++index;
  return index;
}

std::string Task::FieldText(std::string_view column) const { return FieldTextAt(TaskColumnIndex(column)); }

std::string Task::FieldTextAt(std::size_t index) const {
  switch (index) {  // the cases in the order of kTaskColumns
    case 0: return std::to_string(id);
    case 1: return sdate;
    case 2: return sfabr;
    case 3: return xiangmmc;
    case 4: return jiesr;
    case 5: return chulfs;
    case 6: return houxjh;
    case 7: return haos;
    case 8: return wentigl;
    case 9: return sfgd ? "True" : "False";
    case 10: return sfwc ? "True" : "False";
    default: return std::string();
  }
}

std::string Task::TakeFieldTextAt(std::size_t index) {
  switch (index) {  // the cases in the order of kTaskColumns
    case 1: return std::move(sdate);
    case 2: return std::move(sfabr);
    case 3: return std::move(xiangmmc);
    case 4: return std::move(jiesr);
    case 5: return std::move(chulfs);
    case 6: return std::move(houxjh);
    case 7: return std::move(haos);
    case 8: return std::move(wentigl);
    default: return FieldTextAt(index);
  }
}

// Fetches batches ahead on one helper thread kept for the whole walk: a
// thread per batch would cost its start and the allocator's tear-down of
// its heap for every 500 rows. One fetch at a time: Start, then Take.
class TaskCursor::AheadFetcher {
 public:
  AheadFetcher(const db::Database& database, long long batch_size)
      : database_(database), batch_size_(batch_size), thread_([this] { Run(); }) {}

  // Waits for a fetch still running; its result or error is dropped.
  ~AheadFetcher() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  AheadFetcher(const AheadFetcher&) = delete;
  AheadFetcher& operator=(const AheadFetcher&) = delete;

  // Starts the fetch of the batch of ids below `before`.
  void Start(long long before) {
    {
      std::lock_guard lock(mutex_);
      request_ = before;
    }
    changed_.notify_all();
  }

  // Waits for the started fetch; its rows, or its error thrown.
  std::vector<Task> Take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    done_ = false;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return std::move(rows_);
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return request_ || stopping_; });
      if (stopping_) return;
      const long long before = *std::exchange(request_, std::nullopt);
      lock.unlock();
      std::vector<Task> rows;
      std::exception_ptr error;
      try {
        rows = FetchBatch(database_, before, batch_size_);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      rows_ = std::move(rows);
      error_ = error;
      done_ = true;
      changed_.notify_all();
    }
  }

  const db::Database& database_;
  const long long batch_size_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<long long> request_;
  bool done_ = false;
  bool stopping_ = false;
  std::vector<Task> rows_;
  std::exception_ptr error_;
  std::thread thread_;  // last: it starts once the members above exist
};

TaskCursor::TaskCursor(const db::Database& database, long long bound, std::size_t batch_size)
    : database_(&database), before_id_(bound + 1), batch_size_(batch_size == 0 ? 1 : batch_size) {}

TaskCursor::TaskCursor(TaskCursor&&) noexcept = default;
TaskCursor& TaskCursor::operator=(TaskCursor&&) noexcept = default;
TaskCursor::~TaskCursor() = default;

std::vector<Task> TaskCursor::TakeBatch(long long before) {
  if (ahead_started_) {
    ahead_started_ = false;
    return ahead_->Take();
  }
  return FetchBatch(*database_, before, static_cast<long long>(batch_size_));
}

bool TaskCursor::Next(Task& task) {
  if (next_ == batch_.size()) {
    if (exhausted_) return false;
    // Emptied first, so that a failed fetch leaves no old rows to repeat.
    batch_.clear();
    next_ = 0;
    batch_ = TakeBatch(before_id_);
    if (batch_.size() < batch_size_) exhausted_ = true;
    if (batch_.empty()) return false;
    before_id_ = batch_.back().id;
    if (!exhausted_ && !fetch_in_place_) {
      try {
        if (!ahead_) ahead_ = std::make_unique<AheadFetcher>(*database_, static_cast<long long>(batch_size_));
        ahead_->Start(before_id_);
        ahead_started_ = true;
      } catch (const std::system_error&) {
        // No thread to be had: the walk goes on, each batch fetched in its turn.
        fetch_in_place_ = true;
      }
    }
  }
  task = std::move(batch_[next_++]);
  return true;
}

// (SOCI's SQLite header declares SQLite's functions in namespace sqlite_api.)
// The grid's page read on SQLite: one statement prepared on the connection
// and run again with new values, its rows read straight from SQLite. It
// reads every column as SOCI's text binding does (TaskBinding): texts as
// stored, NULL as empty, the integers through their text. Used only while
// its connection is leased; finalised with the store (SQLite's connections
// are serialised, so that may happen on any thread).
class ReportStore::PageQuery {
 public:
  explicit PageQuery(soci::session& sql)
      : connection_(static_cast<soci::sqlite3_session_backend*>(sql.get_backend())->conn_) {
    const std::string text = std::string(kSelectColumns) + "WHERE id <= ?1 ORDER BY id DESC LIMIT ?2 OFFSET ?3";
    Check(sqlite_api::sqlite3_prepare_v3(connection_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr));
  }
  ~PageQuery() { sqlite_api::sqlite3_finalize(statement_); }
  PageQuery(const PageQuery&) = delete;
  PageQuery& operator=(const PageQuery&) = delete;

  void Run(long long upper, long long limit, long long skip, std::vector<Task>& out) {
    sqlite_api::sqlite3_reset(statement_);
    Check(sqlite_api::sqlite3_bind_int64(statement_, 1, upper));
    Check(sqlite_api::sqlite3_bind_int64(statement_, 2, limit));
    Check(sqlite_api::sqlite3_bind_int64(statement_, 3, skip));
    for (int result; (result = sqlite_api::sqlite3_step(statement_)) != SQLITE_DONE;) {
      if (result != SQLITE_ROW) Check(result);
      out.push_back(ReadTask());
    }
    sqlite_api::sqlite3_reset(statement_);
  }

 private:
  void Check(int result) const {
    if (result != SQLITE_OK) throw soci::soci_error(sqlite_api::sqlite3_errmsg(connection_));
  }

  // Column `column` as text; empty for NULL.
  std::string_view Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite_api::sqlite3_column_text(statement_, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite_api::sqlite3_column_bytes(statement_, column)))
                : std::string_view();
  }

  bool Flag(int column) const {
    return sqlite_api::sqlite3_column_type(statement_, column) != SQLITE_NULL && StoredInteger(std::string(Text(column))) != 0;
  }

  Task ReadTask() const {
    Task task;  // the columns in the order of kSelectColumns
    task.id = StoredInteger(std::string(Text(0)));
    std::string* texts[] = {&task.sdate,  &task.sfabr,  &task.xiangmmc, &task.jiesr,
                            &task.chulfs, &task.houxjh, &task.haos,     &task.wentigl};
    for (int i = 0; i < 8; ++i) texts[i]->assign(Text(i + 1));
    task.sfgd = Flag(9);
    task.sfwc = Flag(10);
    return task;
  }

  sqlite_api::sqlite3* connection_;
  sqlite_api::sqlite3_stmt* statement_ = nullptr;
};

ReportStore::ReportStore(const db::Database& database, Clock clock)
    : database_(database), clock_(clock ? std::move(clock) : SystemClock()) {
  long long bound = 0;
  database_.RunRead([&](soci::session& sql) { sql << "SELECT COALESCE(MAX(id), 0) FROM zhoubao", soci::into(bound); });
  bound_ = bound;
  starts_.emplace(0, bound_);
}

ReportStore::~ReportStore() = default;

void ReportStore::Refresh() {
  long long bound = 0;
  long long count = 0;
  // One statement, so both figures come from the same state of the table;
  // each in a subquery of its own, since SQLite counts a bare COUNT(*) from
  // the table's pages without reading each row, and one combined with
  // MAX(id) reads every row.
  database_.RunRead([&](soci::session& sql) {
    sql << "SELECT (SELECT COALESCE(MAX(id), 0) FROM zhoubao), (SELECT COUNT(*) FROM zhoubao)", soci::into(bound),
        soci::into(count);
  });
  bound_ = bound;
  row_count_ = static_cast<std::size_t>(count);
  starts_.clear();
  starts_.emplace(0, bound_);
}

std::size_t ReportStore::RowCount() const {
  if (!row_count_) {
    long long count = 0;
    const long long bound = bound_;
    database_.RunRead([&](soci::session& sql) {
      sql << "SELECT COUNT(*) FROM zhoubao WHERE id <= :bound", soci::into(count), soci::use(bound, "bound");
    });
    row_count_ = static_cast<std::size_t>(count);
  }
  return *row_count_;
}

std::vector<Task> ReportStore::Rows(std::size_t offset, std::size_t count) const {
  std::vector<Task> rows;
  if (count == 0 || offset >= RowCount()) return rows;
  // From the nearest known position at or before `offset`: a page read
  // again, or the next one, needs no rows skipped at all.
  auto start = std::prev(starts_.upper_bound(offset));
  const long long upper = start->second;
  const long long limit = static_cast<long long>(count);
  const long long skip = static_cast<long long>(offset - start->first);
  const bool prepared = database_.backend() == db::Backend::kSqlite;
  database_.RunRead([&](soci::session& sql) {
    if (!prepared) {
      SelectTasks(sql, "WHERE id <= :upper ORDER BY id DESC LIMIT :n OFFSET :o", rows, soci::use(upper, "upper"),
                  soci::use(limit, "n"), soci::use(skip, "o"));
      return;
    }
    std::unique_ptr<PageQuery>& query = page_queries_[&sql];
    try {
      if (!query) query = std::make_unique<PageQuery>(sql);
      query->Run(upper, limit, skip, rows);
    } catch (...) {
      // Prepared afresh next time, whatever state the failure left it in.
      page_queries_.erase(&sql);
      rows.clear();
      throw;
    }
  });
  if (rows.empty()) return rows;
  if (starts_.size() >= kMaxStarts) {
    starts_.clear();
    starts_.emplace(0, bound_);
  }
  starts_.emplace(offset, rows.front().id);
  starts_.emplace(offset + rows.size(), rows.back().id - 1);
  return rows;
}

TaskCursor ReportStore::OpenCursor(std::size_t batch_size) const { return TaskCursor(database_, bound_, batch_size); }

std::optional<Task> ReportStore::Locate(std::string_view id) const {
  std::optional<long long> key = ParseId(id);
  if (!key) return std::nullopt;
  std::vector<Task> found;
  const long long value = *key;
  database_.RunRead([&](soci::session& sql) { SelectTasks(sql, "WHERE id = :id", found, soci::use(value, "id")); });
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

long long ReportStore::Post(std::string_view sfabr, std::string_view xiangmmc) {
  const std::string sdate = LocalTimeText(clock_());
  const std::string poster(sfabr);
  const std::string project(xiangmmc);
  const bool mysql = database_.backend() == db::Backend::kMysql;
  long long id = 0;
  // Safe to repeat: an attempt aborted for a conflict is rolled back whole,
  // so its row never exists and only the committed attempt adds one.
  database_.RunInTransactionRetrying([&](soci::session& sql) {
    sql << "INSERT INTO zhoubao (sdate, sfabr, xiangmmc) VALUES (:d, :s, :x)", soci::use(sdate, "d"),
        soci::use(poster, "s"), soci::use(project, "x");
    // Per connection, so another session's insert cannot answer for this one.
    sql << (mysql ? "SELECT LAST_INSERT_ID()" : "SELECT last_insert_rowid()"), soci::into(id);
  });
  Refresh();
  return id;
}

bool ReportStore::Complete(std::string_view id, const TaskCompletion& values) {
  bool found = false;
  if (std::optional<long long> key = ParseId(id)) {
    const long long value = *key;
    const int sfgd = values.sfgd ? 1 : 0;
    const int sfwc = values.sfwc ? 1 : 0;
    // Safe to repeat: each attempt looks the task up again and writes the
    // same values, and an aborted one left nothing.
    database_.RunInTransactionRetrying([&](soci::session& sql) {
      long long count = 0;
      sql << "SELECT COUNT(*) FROM zhoubao WHERE id = :id", soci::into(count), soci::use(value, "id");
      found = count > 0;
      if (!found) return;
      sql << "UPDATE zhoubao SET jiesr = :j, chulfs = :c, houxjh = :h, sfgd = :g, sfwc = :w, haos = :t, "
             "wentigl = :q WHERE id = :id",
          soci::use(values.jiesr, "j"), soci::use(values.chulfs, "c"), soci::use(values.houxjh, "h"),
          soci::use(sfgd, "g"), soci::use(sfwc, "w"), soci::use(values.haos, "t"), soci::use(values.wentigl, "q"),
          soci::use(value, "id");
    });
  }
  Refresh();
  return found;
}

}  // namespace app
