// The report's work on a big task table through the store the pages use:
// the first page, a refresh, a post, a completion, and the grid's find for
// texts that are there and that are not. Times in milliseconds, median and
// slowest of a few runs each.
//
//   million_tasks_bench URL            measure (the table filled beforehand)
//   million_tasks_bench --create URL   only create the tables and exit
//
// A MySQL URL's password comes from MILLION_MYSQL_PASSWORD.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/report_store.h"
#include "db/database.h"
#include "db/task_schema.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration elapsed) { return std::chrono::duration<double, std::milli>(elapsed).count(); }

db::DatabaseOptions Options(const std::string& url) {
  db::DatabaseOptions options;
  options.url = url;
  if (const char* password = std::getenv("MILLION_MYSQL_PASSWORD")) options.password = password;
  options.pool_size = 4;
  options.read_timeout = std::chrono::seconds(600);
  options.lease_timeout = std::chrono::seconds(600);
  return options;
}

// Runs `work` `runs` times and prints one line of the table.
void Measure(const char* what, int runs, const std::function<std::string()>& work) {
  std::vector<double> times;
  std::string answer;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    answer = work();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  std::printf("| %-44s | %9.2f | %9.2f | %-12s |\n", what, times[times.size() / 2], times.back(), answer.c_str());
  std::fflush(stdout);
}

std::string Position(const std::optional<std::size_t>& found) {
  return found ? "row " + std::to_string(*found) : "none";
}

void MeasureFinds(app::ReportStore& store, const std::vector<std::size_t>& searched) {
  struct Find {
    const char* what;
    const char* text;
  } finds[] = {
      {"find, 3+ chars, near the top", "Printer fleet"},
      {"find, 3+ chars, Chinese, near the top", "门禁系统"},
      {"find, 3+ chars, only in the middle task", "居中的一条"},
      {"find, 3+ chars, only in the oldest task", "最早的一条"},
      {"find, 3+ chars, in no task", "nowhere 不存在"},
      {"find, 3+ chars, in no task, common trigrams", "2020-13-32"},
      {"find, 1 char, near the top", "#"},
      {"find, 2 chars, in no task (scan)", "zq"},
  };
  for (const Find& find : finds) {
    Measure(find.what, 5, [&] { return Position(store.Find(searched, find.text, 0)); });
  }
  Measure("find the oldest task, then read its page", 5, [&] {
    store.Refresh();
    const std::optional<std::size_t> found = store.Find(searched, "最早的一条", 0);
    const std::vector<app::Task> page = store.Rows(*found / 20 * 20, 20);
    return "id " + std::to_string(page.empty() ? 0 : page.front().id);
  });
}

// Users typing in their find boxes at the same moment: `users` finds of a
// text in no task at once, each through a store of its own; the time until
// the last one answers.
void MeasureFindsAtOnce(const db::Database& database, const std::vector<std::size_t>& searched, int users) {
  std::vector<std::unique_ptr<app::ReportStore>> stores;
  for (int i = 0; i < users; ++i) {
    stores.push_back(std::make_unique<app::ReportStore>(database));
    stores.back()->set_find_timeout(std::chrono::minutes(1));
  }
  const std::string what = "find, 3+ chars, in no task, " + std::to_string(users) + " at once";
  Measure(what.c_str(), 5, [&] {
    std::vector<std::thread> finds;
    std::atomic<int> found{0};
    for (auto& store : stores) {
      finds.emplace_back([&, s = store.get()] {
        if (s->Find(searched, "nowhere 不存在", 0)) ++found;
      });
    }
    for (std::thread& find : finds) find.join();
    return found == 0 ? std::string("none") : std::to_string(found.load()) + " found";
  });
}

}  // namespace

int main(int argc, char** argv) {
  const bool create = argc == 3 && std::string(argv[1]) == "--create";
  if (argc != 2 && !create) {
    std::fprintf(stderr, "usage: million_tasks_bench [--create] URL\n");
    return 2;
  }
  const auto opening = Clock::now();
  db::Database database(Options(argv[argc - 1]));
  if (create) return 0;
  std::printf("opened in %.0f ms (the find index built when missing)\n\n", Milliseconds(Clock::now() - opening));
  std::printf("| %-44s | %9s | %9s | %-12s |\n|---|---:|---:|---|\n", "what", "median ms", "max ms", "answer");

  app::ReportStore store(database);
  store.set_find_timeout(std::chrono::minutes(1));
  std::vector<std::size_t> searched;  // the grid's visible task columns
  for (const char* name : {"id", "sdate", "jiesr", "xiangmmc", "chulfs"}) searched.push_back(db::TaskColumnIndex(name));

  app::TaskCompletion oldest;
  oldest.chulfs = "最早的一条记录";
  Measure("complete the oldest task", 1, [&] { return store.Complete("1", oldest) ? "done" : "missing"; });
  app::TaskCompletion middle;
  middle.chulfs = "居中的一条记录";
  const std::string middle_id = std::to_string(store.RowCount() / 2);
  Measure("complete the middle task", 1, [&] { return store.Complete(middle_id, middle) ? "done" : "missing"; });
  Measure("refresh", 11, [&] {
    store.Refresh();
    return std::to_string(store.RowCount()) + " tasks";
  });
  Measure("the first page after a refresh", 11, [&] {
    store.Refresh();
    return std::to_string(store.Rows(0, 20).size()) + " rows";
  });
  int posted = 0;
  long long newest = 0;
  Measure("post", 11, [&] {
    newest = store.Post("bench", "posted " + std::to_string(++posted));
    return "id " + std::to_string(newest);
  });
  app::TaskCompletion done;
  done.chulfs = "bench 完成";
  Measure("complete the newest task", 11, [&] { return store.Complete(std::to_string(newest), done) ? "done" : "missing"; });
  MeasureFinds(store, searched);
  MeasureFindsAtOnce(database, searched, 4);
  return 0;
}
