// What a post, a completion, a refresh and a page view cost the report store
// at 1,000 and at 1,000,000 tasks, on SQLite and (when WR_TEST_MYSQL_URL and
// WR_TEST_MYSQL_PASSWORD name a server) on MariaDB, side by side in one run.
// A page view is timed three ways: seen again unchanged (the kept page: one
// look at the change stamp), read after a change (the stamp and the rows),
// and the bare read of the rows that every view cost before the stamp; and
// the pager's last page after a change.
// The MariaDB database's tables are emptied first: give it one of its own.
// With WR_BENCH_MARIADB_PID, the server's CPU time per operation is shown too
// (server_us; the paused part of a view after a change counts in it).
#include <benchmark/benchmark.h>
#include <soci/soci.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <filesystem>
#include <memory>
#include <string>

#include "app/report_store.h"
#include "db/database.h"
#include "db/task_table.h"

namespace {

struct Setup {
  db::Backend backend;
  long long tasks;
};

std::string EnvOr(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Inserts `tasks` rows: a thousand one by one, then copies of the table's own
// rows, doubling it, so that a million take seconds rather than minutes.
void Fill(db::Database& database, long long tasks) {
  database.RunInTransaction([&](soci::session& sql) {
    std::string project;
    soci::statement insert =
        (sql.prepare << "INSERT INTO zhoubao (sdate, sfabr, xiangmmc) VALUES ('2026-01-01 08:00:00', 'bench', :x)",
         soci::use(project));
    for (long long i = 0; i < std::min(tasks, 1000LL); ++i) {
      project = "project " + std::to_string(i) + " <&>";
      insert.execute(true);
    }
  });
  for (long long have = std::min(tasks, 1000LL); have < tasks;) {
    long long more = std::min(have, tasks - have);
    database.RunInTransaction([&](soci::session& sql) {
      sql << "INSERT INTO zhoubao (sdate, sfabr, xiangmmc) SELECT sdate, sfabr, xiangmmc FROM zhoubao "
             "ORDER BY id LIMIT :n",
          soci::use(more, "n");
    });
    have += more;
  }
}

// One database of `tasks` tasks, kept for every benchmark of that setup.
class Table {
 public:
  explicit Table(const Setup& setup)
      : dir_(std::filesystem::temp_directory_path() / ("page-cost-bench-" + std::to_string(::getpid()))) {
    db::DatabaseOptions options;
    options.pool_size = 4;
    if (setup.backend == db::Backend::kSqlite) {
      std::filesystem::remove_all(dir_);
      std::filesystem::create_directories(dir_);
      options.url = "sqlite:" + (dir_ / "bench.sqlite").string();
    } else {
      options.url = EnvOr("WR_TEST_MYSQL_URL");
      options.password = EnvOr("WR_TEST_MYSQL_PASSWORD");
    }
    database_ = std::make_unique<db::Database>(options);
    if (setup.backend == db::Backend::kMysql) {
      database_->Run([](soci::session& sql) { sql << "TRUNCATE TABLE zhoubao"; });
      database_.reset();
      database_ = std::make_unique<db::Database>(options);  // counted afresh
    }
    Fill(*database_, setup.tasks);
    mine_ = std::make_unique<app::ReportStore>(*database_);
    theirs_ = std::make_unique<app::ReportStore>(*database_);
  }

  ~Table() {
    mine_.reset();
    theirs_.reset();
    database_.reset();
    std::filesystem::remove_all(dir_);
  }

  db::Database& database() { return *database_; }
  app::ReportStore& mine() { return *mine_; }
  app::ReportStore& theirs() { return *theirs_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<db::Database> database_;
  std::unique_ptr<app::ReportStore> mine_;
  std::unique_ptr<app::ReportStore> theirs_;
};

// The table of the setup being run; the previous one is dropped first (the
// MariaDB setups share one table).
Table& TableFor(const Setup& setup) {
  static std::unique_ptr<Table> table;
  static Setup current{db::Backend::kSqlite, -1};
  if (!table || current.backend != setup.backend || current.tasks != setup.tasks) {
    table.reset();
    table = std::make_unique<Table>(setup);
    current = setup;
  }
  return *table;
}

// The CPU time the MariaDB server has used, in microseconds, when
// WR_BENCH_MARIADB_PID names its process (same machine); -1 otherwise.
double ServerCpuMicros() {
  const std::string pid = EnvOr("WR_BENCH_MARIADB_PID");
  if (pid.empty()) return -1;
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stod(field);  // utime, stime
  }
  return ticks * 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Reports the server's CPU time per iteration of the benchmark alongside
// its own figures (MariaDB setups only).
class ServerCpu {
 public:
  ServerCpu(benchmark::State& state, const Setup& setup)
      : state_(state), on_(setup.backend == db::Backend::kMysql), start_(on_ ? ServerCpuMicros() : -1) {}
  ~ServerCpu() {
    if (start_ < 0 || state_.iterations() == 0) return;
    state_.counters["server_us"] = (ServerCpuMicros() - start_) / static_cast<double>(state_.iterations());
  }
  ServerCpu(const ServerCpu&) = delete;
  ServerCpu& operator=(const ServerCpu&) = delete;

 private:
  benchmark::State& state_;
  bool on_;
  double start_;
};

void Post(benchmark::State& state, Setup setup) {
  app::ReportStore& store = TableFor(setup).mine();
  ServerCpu cpu(state, setup);
  for (auto _ : state) benchmark::DoNotOptimize(store.Post("bench", "posted"));
}

void Complete(benchmark::State& state, Setup setup) {
  app::ReportStore& store = TableFor(setup).mine();
  ServerCpu cpu(state, setup);
  const std::string id = std::to_string(setup.tasks / 2);
  const app::TaskCompletion values{"bench", "handled", "plan", "4", "故障处理"};
  for (auto _ : state) benchmark::DoNotOptimize(store.Complete(id, values));
}

void Refresh(benchmark::State& state, Setup setup) {
  app::ReportStore& store = TableFor(setup).mine();
  ServerCpu cpu(state, setup);
  for (auto _ : state) store.Refresh();
}

void ViewUnchanged(benchmark::State& state, Setup setup) {
  app::ReportStore& store = TableFor(setup).mine();
  ServerCpu cpu(state, setup);
  store.Refresh();
  for (auto _ : state) benchmark::DoNotOptimize(store.Rows(0, 20));
}

// Another store completes a task between the views, outside the timing.
void ViewPageAfterAChange(benchmark::State& state, Setup setup, bool last) {
  Table& table = TableFor(setup);
  table.mine().Refresh();
  const std::size_t offset = last ? (table.mine().RowCount() - 1) / 20 * 20 : 0;
  const std::string id = std::to_string(setup.tasks / 3);
  const app::TaskCompletion values{"other", "changed"};
  ServerCpu cpu(state, setup);
  for (auto _ : state) {
    state.PauseTiming();
    table.theirs().Complete(id, values);
    table.mine().Refresh();  // forgets which pages it has read
    state.ResumeTiming();
    benchmark::DoNotOptimize(table.mine().Rows(offset, 20));
  }
}

void ViewAfterAChange(benchmark::State& state, Setup setup) { ViewPageAfterAChange(state, setup, false); }
// The pager's last page, read afresh (not from the page before it).
void LastPageAfterAChange(benchmark::State& state, Setup setup) { ViewPageAfterAChange(state, setup, true); }

// The rows of the first page alone, as every view read them before.
void BareRowRead(benchmark::State& state, Setup setup) {
  db::TaskTable table(TableFor(setup).database());
  const long long bound = table.MaxId();
  ServerCpu cpu(state, setup);
  for (auto _ : state) benchmark::DoNotOptimize(table.Page(bound, 20, 0));
}

// The last page counted from the top, as the pager's last page was read
// before it was read from the bottom.
void BareLastPageFromTheTop(benchmark::State& state, Setup setup) {
  db::TaskTable table(TableFor(setup).database());
  const long long bound = table.MaxId();
  const long long skip = (setup.tasks - 1) / 20 * 20;
  ServerCpu cpu(state, setup);
  for (auto _ : state) benchmark::DoNotOptimize(table.Page(bound, 20, skip));
}

void RegisterAll() {
  std::vector<db::Backend> backends{db::Backend::kSqlite};
  if (!EnvOr("WR_TEST_MYSQL_URL").empty()) backends.push_back(db::Backend::kMysql);
  const std::pair<const char*, void (*)(benchmark::State&, Setup)> cases[] = {
      {"Post", Post},
      {"Complete", Complete},
      {"Refresh", Refresh},
      {"ViewUnchanged", ViewUnchanged},
      {"ViewAfterAChange", ViewAfterAChange},
      {"LastPageAfterAChange", LastPageAfterAChange},
      {"BareRowRead", BareRowRead},
      {"BareLastPageFromTheTop", BareLastPageFromTheTop},
  };
  for (db::Backend backend : backends) {
    for (long long tasks : {1000LL, 1000000LL}) {
      const Setup setup{backend, tasks};
      const std::string suffix =
          std::string(backend == db::Backend::kSqlite ? "/sqlite/" : "/mariadb/") + std::to_string(tasks);
      for (const auto& [name, run] : cases) {
        benchmark::RegisterBenchmark((name + suffix).c_str(), run, setup)->Unit(benchmark::kMicrosecond);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
