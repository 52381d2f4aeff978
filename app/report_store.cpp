#include "app/report_store.h"

#include <system_error>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "db/task_search.h"
#include "db/task_walk.h"

namespace app {
namespace {

// Known positions of the grid's view that a store keeps (about a page of
// pages a session has been to).
constexpr std::size_t kMaxStarts = 256;
// How far back from a known position a page is read by counting newer ids
// (a found task's page starts at most a page before it).
constexpr std::size_t kMaxStepsBack = 1000;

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

}  // namespace

std::size_t TaskColumnIndex(std::string_view column) { return db::TaskColumnIndex(column); }

// Fetches batches ahead on one helper thread kept for the whole walk: a
// thread per batch would cost its start and the allocator's tear-down of
// its heap for every 500 rows. One fetch at a time: Start, then Take.
class TaskCursor::AheadFetcher {
 public:
  AheadFetcher(const db::TaskTable& table, long long batch_size)
      : table_(table), batch_size_(batch_size), thread_([this] { Run(); }) {}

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
        rows = table_.Below(before, batch_size_);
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

  const db::TaskTable& table_;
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

TaskCursor::TaskCursor(const db::TaskTable& table, long long bound, std::size_t batch_size)
    : table_(&table), before_id_(bound + 1), batch_size_(batch_size == 0 ? 1 : batch_size) {}

TaskCursor::TaskCursor(TaskCursor&&) noexcept = default;
TaskCursor& TaskCursor::operator=(TaskCursor&&) noexcept = default;
TaskCursor::~TaskCursor() = default;

std::vector<Task> TaskCursor::TakeBatch(long long before) {
  if (ahead_started_) {
    ahead_started_ = false;
    return ahead_->Take();
  }
  return table_->Below(before, static_cast<long long>(batch_size_));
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
        if (!ahead_) ahead_ = std::make_unique<AheadFetcher>(*table_, static_cast<long long>(batch_size_));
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

ReportStore::ReportStore(const db::Database& database, Clock clock)
    : table_(database), clock_(clock ? std::move(clock) : SystemClock()) {
  bound_ = table_.MaxId();
  starts_.emplace(0, bound_);
}

ReportStore::~ReportStore() = default;

void ReportStore::Refresh() {
  const db::TaskTable::Extent extent = table_.CurrentExtent();
  bound_ = extent.bound;
  row_count_ = static_cast<std::size_t>(extent.count);
  starts_.clear();
  starts_.emplace(0, bound_);
}

std::size_t ReportStore::RowCount() const {
  if (!row_count_) row_count_ = static_cast<std::size_t>(table_.CountUpTo(bound_));
  return *row_count_;
}

std::vector<Task> ReportStore::Rows(std::size_t offset, std::size_t count) const {
  return db::TaskRecords(db::TaskPage(*SharedPage(offset, count, db::AllTaskColumns())));
}

std::shared_ptr<const db::TaskPage> ReportStore::SharedPage(std::size_t offset, std::size_t count,
                                                            const std::vector<std::size_t>& columns) const {
  static const auto kNone = std::make_shared<const db::TaskPage>();
  if (count == 0 || offset >= RowCount()) return kNone;
  std::optional<long long> known;
  if (kept_page_ && kept_page_->offset == offset && kept_page_->count == count && kept_page_->bound == bound_ &&
      kept_page_->columns == columns) {
    known = kept_page_->stamp;
  }
  // The kept page once nobody else holds it (the grid lets go of its rows
  // before it asks again): a page read now is made in its storage.
  db::TaskPage* reuse = kept_page_ && kept_page_->page.use_count() == 1 ? kept_page_->page.get() : nullptr;
  db::StampedTaskPage read;
  try {
    read = ReadPage(offset, count, columns, known, reuse);
  } catch (...) {
    if (reuse != nullptr) kept_page_.reset();  // its rows may be part overwritten
    throw;
  }
  if (!read.page) {  // the stamp is the kept page's: nobody changed a task since
    NoteStarts(offset, kept_page_->page->ids);
    return kept_page_->page;
  }
  std::shared_ptr<db::TaskPage> page =
      reuse != nullptr ? std::move(kept_page_->page) : std::make_shared<db::TaskPage>();
  kept_page_.reset();
  *page = std::move(*read.page);
  NoteStarts(offset, page->ids);
  if (read.stamp) kept_page_ = KeptPage{offset, count, bound_, *read.stamp, columns, page};
  return page;
}

db::StampedTaskPage ReportStore::ReadPage(std::size_t offset, std::size_t count,
                                          const std::vector<std::size_t>& columns, std::optional<long long> known,
                                          db::TaskPage* reuse) const {
  // From the nearest known position at or before `offset`, or from the
  // nearest one after the page (the grid's end included) counting back,
  // whichever has fewer rows to skip: a page read again, the next or the
  // previous one, and the last page need no rows skipped at all.
  const std::size_t end = std::min(RowCount(), offset + count);
  const auto below = std::prev(starts_.upper_bound(offset));
  std::size_t after = RowCount();
  long long after_id = std::numeric_limits<long long>::min();  // every task of the view lies above it
  if (auto known_after = starts_.lower_bound(end); known_after != starts_.end() && known_after->first < after) {
    after = known_after->first;
    after_id = known_after->second;
  }
  const std::size_t skip_below = offset - below->first;
  const bool from_after = after - end < skip_below;
  const bool from_above = !from_after && NearerFromAbove(offset, skip_below);
  if (!from_after && !from_above) {
    // Down from the known position at or before the page (the kept page's
    // own start among them): the stamp and the rows from one read.
    return table_.StampedPage(known, columns, below->second, static_cast<long long>(count),
                              static_cast<long long>(skip_below), reuse);
  }
  // Read before the rows: a change made while they are read moves the stamp
  // past the one they are kept with, so they are read again next time.
  db::StampedTaskPage read;
  read.stamp = table_.ChangeStamp();
  if (known && read.stamp == known) return read;
  if (from_after) {
    db::TaskPage& page = read.page.emplace(table_.PageAbove(columns, after_id, bound_,
                                                            static_cast<long long>(end - offset),
                                                            static_cast<long long>(after - end)));
    std::reverse(page.ids.begin(), page.ids.end());
    std::reverse(page.rows.begin(), page.rows.end());
    return read;
  }
  // Or back from a known position inside the page: the page of a found task;
  // when that task went meanwhile, down from the known position below.
  if (std::optional<long long> near = StartFromAbove(offset)) {
    read.page = table_.Page(columns, *near, static_cast<long long>(count), 0);
  } else {
    read.page = table_.Page(columns, below->second, static_cast<long long>(count), static_cast<long long>(skip_below));
  }
  return read;
}

bool ReportStore::NearerFromAbove(std::size_t offset, std::size_t skip_below) const {
  auto above = starts_.upper_bound(offset);
  if (above == starts_.end()) return false;
  const std::size_t steps = above->first - offset;
  return steps < skip_below && steps <= kMaxStepsBack;
}

std::optional<long long> ReportStore::StartFromAbove(std::size_t offset) const {
  auto above = starts_.upper_bound(offset);
  const std::size_t steps = above->first - offset;
  return db::TaskIdAbove(table_.database(), above->second, static_cast<long long>(steps));
}

void ReportStore::NoteStarts(std::size_t offset, const std::vector<long long>& ids) const {
  if (ids.empty()) return;
  NoteStart(offset, ids.front());
  NoteStart(offset + ids.size(), ids.back() - 1);
}

void ReportStore::NoteStart(std::size_t offset, long long id) const {
  if (starts_.size() >= kMaxStarts) {
    starts_.clear();
    starts_.emplace(0, bound_);
  }
  starts_.try_emplace(offset, id);  // no node made for a position already known
}

TaskCursor ReportStore::OpenCursor(std::size_t batch_size) const { return TaskCursor(table_, bound_, batch_size); }

std::unique_ptr<db::TaskWalk> ReportStore::OpenWalk(const std::vector<std::size_t>& columns) const {
  return db::OpenTaskWalk(table_.database(), columns, bound_);
}

std::optional<std::size_t> ReportStore::Find(const std::vector<std::size_t>& columns, std::string_view text,
                                             std::size_t from) const {
  if (from >= RowCount()) return std::nullopt;
  // The search starts at the id of the task at `from`, and the position of
  // what it finds is counted from there.
  const std::vector<long long> start = SharedPage(from, 1, {})->ids;
  if (start.empty()) return std::nullopt;
  const long long upper = start.front();
  const std::optional<long long> match = db::FindTask(table_.database(), columns, text, upper, find_timeout_);
  if (!match) return std::nullopt;
  // Counted on the shorter side of the match, ids being about dense: from
  // the current row down to it, or from the oldest task up to it.
  std::size_t position = 0;
  const auto below = upper - *match > *match ? static_cast<std::size_t>(db::CountTasksBetween(
                                                   table_.database(), std::numeric_limits<long long>::min(), *match))
                                             : RowCount() + 1;
  if (below <= RowCount()) {
    position = RowCount() - below;
  } else {
    position = from + static_cast<std::size_t>(db::CountTasksBetween(table_.database(), *match, upper));
  }
  // The page that holds it is read next: from here, not from the top.
  NoteStart(position, *match);
  return position;
}

std::optional<Task> ReportStore::Locate(std::string_view id) const {
  std::optional<long long> key = ParseId(id);
  if (!key) return std::nullopt;
  return table_.Find(*key);
}

long long ReportStore::Post(std::string_view sfabr, std::string_view xiangmmc) {
  const long long id = table_.Insert(LocalTimeText(clock_()), std::string(sfabr), std::string(xiangmmc));
  Refresh();
  return id;
}

bool ReportStore::Complete(std::string_view id, const TaskCompletion& values) {
  bool found = false;
  if (std::optional<long long> key = ParseId(id)) found = table_.Complete(*key, values);
  Refresh();
  return found;
}

}  // namespace app
