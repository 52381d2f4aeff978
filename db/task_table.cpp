#include "db/task_table.h"

#include <soci/soci.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>

#include "db/database.h"
#include "db/sqlite_task_reads.h"
#include "db/task_page.h"
#include "db/task_page_columns.h"
#include "db/task_schema.h"

namespace db {
namespace {

// Every column of kTaskSchema, in its order: the rows a TaskRecord holds.
const std::string& SelectColumns() {
  static const std::string text = "SELECT " + TaskColumnList(AllTaskColumns()) + " FROM zhoubao ";
  return text;
}

// An integer column fetched as text (see TaskBinding); anything else fails
// the fetch as the backends' own number conversion does.
long long StoredInteger(const std::string& text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  long long value = 0;
  auto [stop, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || stop != end || begin == end) throw soci::soci_error("Cannot convert data.");
  return value;
}

// Binds the columns of SelectColumns() to one TaskRecord; NULLs are cleared
// after each fetch (the driver leaves the target unchanged for them). The
// integer columns are fetched as text and read here: the MySQL backend reads
// every number through a string stream of its own, which cost more than all
// the rest of a row's fetch.
class TaskBinding {
 public:
  explicit TaskBinding(TaskRecord& task) : task_(task) {}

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

  TaskRecord& task_;
  std::array<soci::indicator, kTexts> text_ind_{};
  std::array<soci::indicator, 2> flag_ind_{};
  std::string id_;
  std::string sfgd_;
  std::string sfwc_;
};

// Runs a select of SelectColumns() + `tail` with the bound values `uses` and
// appends every row to `out`.
template <typename... Uses>
void SelectTasks(soci::session& sql, const std::string& tail, std::vector<TaskRecord>& out, Uses&&... uses) {
  TaskRecord task;
  TaskBinding binding(task);
  soci::statement st(sql);
  binding.Into(st);
  (st.exchange(std::forward<Uses>(uses)), ...);
  st.alloc();
  st.prepare(SelectColumns() + tail);
  st.define_and_bind();
  st.execute();
  while (st.fetch()) {
    binding.AfterFetch();
    // Moved out: the next fetch assigns every bound field again.
    out.push_back(std::move(task));
  }
}

// Binds the id and the columns of kTaskSchema at `columns` (each once per
// place it is asked for) of a page read; after each fetch the row's texts are
// moved out of the bound values into the page, which the next fetch assigns
// again. The id is read as a number, except from MySQL, whose backend reads
// numbers through a string stream of its own (see TaskBinding).
class PageBinding {
 public:
  PageBinding(std::vector<std::size_t> columns, bool id_as_text)
      : plan_(std::move(columns)), id_as_text_(id_as_text) {
    bound_ = std::make_unique<Bound[]>(plan_.fetched_count());
  }

  const std::vector<std::size_t>& columns() const { return plan_.columns(); }
  std::string SelectText() const { return plan_.SelectText(); }

  void Into(soci::statement& st) {
    if (id_as_text_) {
      st.exchange(soci::into(id_text_));
    } else {
      st.exchange(soci::into(id_));
    }
    for (std::size_t i = 0; i < plan_.fetched_count(); ++i) {
      st.exchange(soci::into(bound_[i].text, bound_[i].indicator));
    }
  }

  void TakeRow(TaskPage& page) {
    using Kind = PageColumns::Kind;
    const long long id = id_as_text_ ? StoredInteger(id_text_) : id_;
    page.ids.push_back(id);
    std::vector<std::string>& row = page.rows.emplace_back();
    row.reserve(plan_.kinds().size());
    Bound* next = bound_.get();
    for (const Kind kind : plan_.kinds()) {
      switch (kind) {
        case Kind::kUnknown:
          row.emplace_back();
          break;
        case Kind::kId:
          row.push_back(std::to_string(id));
          break;
        case Kind::kText:
          if (next->indicator == soci::i_null) {
            row.emplace_back();
          } else {
            row.push_back(std::move(next->text));
          }
          ++next;
          break;
        case Kind::kFlag:
          row.emplace_back(next->indicator != soci::i_null && StoredInteger(next->text) != 0 ? "True" : "False");
          ++next;
          break;
      }
    }
  }

 private:
  // A bound column; flags are fetched as text too (see TaskBinding).
  struct Bound {
    std::string text;
    soci::indicator indicator = soci::i_ok;
  };

  PageColumns plan_;
  bool id_as_text_;
  long long id_ = 0;
  std::string id_text_;
  std::unique_ptr<Bound[]> bound_;  // never moved once bound
};

// Runs a page read of `binding` + `tail` with the bound values `uses` and
// appends every row to `page`.
template <typename... Uses>
void SelectPage(soci::session& sql, PageBinding& binding, const std::string& tail, TaskPage& page, Uses&&... uses) {
  soci::statement st(sql);
  binding.Into(st);
  (st.exchange(std::forward<Uses>(uses)), ...);
  st.alloc();
  st.prepare(binding.SelectText() + tail);
  st.define_and_bind();
  st.execute();
  while (st.fetch()) binding.TakeRow(page);
}

}  // namespace

// The page read of some columns prepared once on one connection and run
// again with new values. Used only while its connection is leased; finalised
// with the table (SQLite's connections are serialised, so that may happen on
// any thread).
class TaskTable::PageQuery {
 public:
  PageQuery(soci::session& sql, const std::vector<std::size_t>& columns)
      : binding_(columns, false), statement_(sql) {
    binding_.Into(statement_);
    statement_.exchange(soci::use(upper_, "upper"));
    statement_.exchange(soci::use(limit_, "n"));
    statement_.exchange(soci::use(skip_, "o"));
    statement_.alloc();
    statement_.prepare(binding_.SelectText() + kPageBelowTail);
    statement_.define_and_bind();
  }

  const std::vector<std::size_t>& columns() const { return binding_.columns(); }

  void Run(long long upper, long long limit, long long skip, TaskPage& out) {
    upper_ = upper;
    limit_ = limit;
    skip_ = skip;
    ReservePage(out, limit);
    statement_.execute();
    while (statement_.fetch()) binding_.TakeRow(out);
  }

 private:
  PageBinding binding_;
  long long upper_ = 0;
  long long limit_ = 0;
  long long skip_ = 0;
  soci::statement statement_;
};

// The change stamp's read, prepared once on one connection (see PageQuery):
// a page view that finds the table unchanged costs this statement alone.
class TaskTable::StampQuery {
 public:
  explicit StampQuery(soci::session& sql) : statement_((sql.prepare << kSqliteText, soci::into(stamp_))) {}

  long long Run() {
    statement_.execute();
    // Read to its end, which ends SQLite's read of this state of the table:
    // a statement left on its row would keep showing that state.
    while (statement_.fetch()) {
    }
    return stamp_;
  }

  // SQLite: slot 0's v alone (see kSqliteStampText).
  static constexpr const char* kSqliteText = kSqliteStampText;
  static constexpr const char* kMysqlText = "SELECT SUM(v) FROM zhoubao_count";

 private:
  long long stamp_ = 0;
  soci::statement statement_;
};

std::string TaskRecord::FieldText(std::string_view column) const { return FieldTextAt(TaskColumnIndex(column)); }

std::string TaskRecord::FieldTextAt(std::size_t index) const {
  switch (index) {  // the cases in the order of kTaskSchema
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

TaskTable::TaskTable(const Database& database) : database_(database) {}

TaskTable::~TaskTable() = default;

long long TaskTable::MaxId() const {
  long long bound = 0;
  database_.RunRead([&](soci::session& sql) { sql << "SELECT COALESCE(MAX(id), 0) FROM zhoubao", soci::into(bound); });
  return bound;
}

TaskTable::Extent TaskTable::CurrentExtent() const {
  Extent extent;
  if (database_.has_task_counter()) {
    // Both from one statement, so from one state of the table.
    long long stamp = 0;
    database_.RunRead([&](soci::session& sql) {
      sql << (database_.backend() == Backend::kSqlite
                  ? "SELECT (SELECT COALESCE(MAX(id), 0) FROM zhoubao), SUM(n), "
                    "(SELECT v FROM zhoubao_count WHERE id = 0) FROM zhoubao_count"
                  : "SELECT (SELECT COALESCE(MAX(id), 0) FROM zhoubao), SUM(n), SUM(v) FROM zhoubao_count"),
          soci::into(extent.bound), soci::into(extent.count), soci::into(stamp);
    });
    extent.stamp = stamp;
    return extent;
  }
  // One statement, so both figures come from the same state of the table;
  // each in a subquery of its own, since SQLite counts a bare COUNT(*) from
  // the table's pages without reading each row, and one combined with
  // MAX(id) reads every row.
  database_.RunRead([&](soci::session& sql) {
    sql << "SELECT (SELECT COALESCE(MAX(id), 0) FROM zhoubao), (SELECT COUNT(*) FROM zhoubao)",
        soci::into(extent.bound), soci::into(extent.count);
  });
  return extent;
}

const SqlitePageRead& TaskTable::SqlitePage(const std::vector<std::size_t>& columns) const {
  if (!sqlite_page_ || sqlite_page_->columns() != columns) sqlite_page_ = std::make_unique<SqlitePageRead>(columns);
  return *sqlite_page_;
}

std::optional<long long> TaskTable::ChangeStamp() const {
  if (!database_.has_task_counter()) return std::nullopt;
  long long stamp = 0;
  if (database_.RunOnSqliteReader([&](SqliteReader& reader) { stamp = SqliteChangeStamp(reader); })) return stamp;
  const bool prepared = database_.backend() == Backend::kSqlite;
  database_.RunRead([&](soci::session& sql) {
    if (!prepared) {
      sql << StampQuery::kMysqlText, soci::into(stamp);
      return;
    }
    std::unique_ptr<StampQuery>& query = stamp_queries_[&sql];
    try {
      if (!query) query = std::make_unique<StampQuery>(sql);
      stamp = query->Run();
    } catch (...) {
      stamp_queries_.erase(&sql);
      throw;
    }
  });
  return stamp;
}

long long TaskTable::CountUpTo(long long bound) const {
  long long count = 0;
  if (database_.has_task_counter()) {
    // The tasks posted since `bound` are few: those are counted, not the rest.
    database_.RunRead([&](soci::session& sql) {
      sql << "SELECT (SELECT SUM(n) FROM zhoubao_count) - (SELECT COUNT(*) FROM zhoubao WHERE id > :bound)",
          soci::into(count), soci::use(bound, "bound");
    });
    return count;
  }
  // With no task past `bound` (the common case) the whole table is counted:
  // SQLite counts a table's pages faster than it steps its rows by id. One
  // statement, so both readings see the same table.
  database_.RunRead([&](soci::session& sql) {
    sql << "SELECT CASE WHEN (SELECT MAX(id) FROM zhoubao) <= :bound THEN (SELECT COUNT(*) FROM zhoubao) "
           "ELSE (SELECT COUNT(*) FROM zhoubao WHERE id <= :bound) END",
        soci::into(count), soci::use(bound, "bound");
  });
  return count;
}

StampedTaskPage TaskTable::StampedPage(std::optional<long long> known, const std::vector<std::size_t>& columns,
                                       long long upper, long long limit, long long skip, TaskPage* reuse) const {
  StampedTaskPage result;
  if (!database_.has_task_counter()) {
    result.page = Page(columns, upper, limit, skip);
    return result;
  }
  const SqlitePageRead* read = database_.backend() == Backend::kSqlite ? &SqlitePage(columns) : nullptr;
  if (read != nullptr && database_.RunOnSqliteReader([&](SqliteReader& reader) {
        result = SqliteStampedPage(reader, *read, known, upper, limit, skip, reuse);
      })) {
    return result;
  }
  result.stamp = ChangeStamp();
  if (known && result.stamp == known) return result;
  result.page = Page(columns, upper, limit, skip);
  return result;
}

TaskPage TaskTable::Page(const std::vector<std::size_t>& columns, long long upper, long long limit,
                         long long skip) const {
  TaskPage page;
  if (database_.backend() == Backend::kSqlite) {
    const SqlitePageRead& read = SqlitePage(columns);
    if (database_.RunOnSqliteReader([&](SqliteReader& reader) { read.Run(reader, upper, limit, skip, page); })) {
      return page;
    }
  }
  const bool prepared = database_.backend() == Backend::kSqlite;
  database_.RunRead([&](soci::session& sql) {
    if (!prepared) {
      PageBinding binding(columns, true);
      ReservePage(page, limit);
      SelectPage(sql, binding, kPageBelowTail, page, soci::use(upper, "upper"), soci::use(limit, "n"),
                 soci::use(skip, "o"));
      return;
    }
    std::unique_ptr<PageQuery>& query = page_queries_[&sql];
    try {
      // A grid asks for the same columns every time: prepared again only when they differ.
      if (!query || query->columns() != columns) query = std::make_unique<PageQuery>(sql, columns);
      query->Run(upper, limit, skip, page);
    } catch (...) {
      // Prepared afresh next time, whatever state the failure left it in.
      page_queries_.erase(&sql);
      page = TaskPage();
      throw;
    }
  });
  return page;
}

TaskPage TaskTable::PageAbove(const std::vector<std::size_t>& columns, long long lower, long long upper,
                              long long limit, long long skip) const {
  TaskPage page;
  database_.RunRead([&](soci::session& sql) {
    PageBinding binding(columns, database_.backend() == Backend::kMysql);
    ReservePage(page, limit);
    SelectPage(sql, binding, "WHERE id > :lower AND id <= :upper ORDER BY id LIMIT :n OFFSET :o", page,
               soci::use(lower, "lower"), soci::use(upper, "upper"), soci::use(limit, "n"), soci::use(skip, "o"));
  });
  return page;
}

std::vector<TaskRecord> TaskTable::Page(long long upper, long long limit, long long skip) const {
  return TaskRecords(Page(AllTaskColumns(), upper, limit, skip));
}

std::vector<TaskRecord> TaskTable::PageAbove(long long lower, long long upper, long long limit, long long skip) const {
  return TaskRecords(PageAbove(AllTaskColumns(), lower, upper, limit, skip));
}

std::vector<TaskRecord> TaskTable::Below(long long before, long long limit) const {
  std::vector<TaskRecord> batch;
  database_.RunRead([&](soci::session& sql) {
    SelectTasks(sql, "WHERE id < :before ORDER BY id DESC LIMIT :n", batch, soci::use(before, "before"),
                soci::use(limit, "n"));
  });
  return batch;
}

std::optional<TaskRecord> TaskTable::Find(long long id) const {
  std::vector<TaskRecord> found;
  database_.RunRead([&](soci::session& sql) { SelectTasks(sql, "WHERE id = :id", found, soci::use(id, "id")); });
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

long long TaskTable::Insert(const std::string& sdate, const std::string& sfabr, const std::string& xiangmmc) const {
  const bool mysql = database_.backend() == Backend::kMysql;
  long long id = 0;
  // Safe to repeat: an attempt aborted for a conflict is rolled back whole,
  // so its row never exists and only the committed attempt adds one.
  database_.RunInTransactionRetrying([&](soci::session& sql) {
    sql << "INSERT INTO zhoubao (sdate, sfabr, xiangmmc) VALUES (:d, :s, :x)", soci::use(sdate, "d"),
        soci::use(sfabr, "s"), soci::use(xiangmmc, "x");
    // Per connection, so another session's insert cannot answer for this one.
    sql << (mysql ? "SELECT LAST_INSERT_ID()" : "SELECT last_insert_rowid()"), soci::into(id);
  });
  return id;
}

bool TaskTable::Complete(long long id, const TaskCompletion& values) const {
  bool found = false;
  const int sfgd = values.sfgd ? 1 : 0;
  const int sfwc = values.sfwc ? 1 : 0;
  // Safe to repeat: each attempt looks the task up again and writes the
  // same values, and an aborted one left nothing.
  database_.RunInTransactionRetrying([&](soci::session& sql) {
    long long count = 0;
    sql << "SELECT COUNT(*) FROM zhoubao WHERE id = :id", soci::into(count), soci::use(id, "id");
    found = count > 0;
    if (!found) return;
    sql << "UPDATE zhoubao SET jiesr = :j, chulfs = :c, houxjh = :h, sfgd = :g, sfwc = :w, haos = :t, "
           "wentigl = :q WHERE id = :id",
        soci::use(values.jiesr, "j"), soci::use(values.chulfs, "c"), soci::use(values.houxjh, "h"),
        soci::use(sfgd, "g"), soci::use(sfwc, "w"), soci::use(values.haos, "t"), soci::use(values.wentigl, "q"),
        soci::use(id, "id");
  });
  return found;
}

}  // namespace db
