// The report page rendered for a logged-in session, without HTTP: the work a
// GET of the page costs the server besides the transport. SQLite table of
// `state.range(0)` tasks; the first page, and a page in the middle of the
// table, each shown again unchanged; and the first page after a change.
#include <benchmark/benchmark.h>
#include <soci/soci.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app_session.h"
#include "db/database.h"
#include "pages/report_page.h"
#include "web/web_application.h"

namespace {

class ReportPageFixture {
 public:
  explicit ReportPageFixture(int tasks)
      : dir_(std::filesystem::temp_directory_path() / ("report-page-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    db::DatabaseOptions options;
    options.url = "sqlite:" + (dir_ / "bench.sqlite").string();
    options.pool_size = 2;
    database_ = std::make_unique<db::Database>(options);
    // One transaction for all the rows spares SQLite a commit per insert.
    database_->RunInTransaction([&](soci::session& sql) {
      std::string project;
      // The statement is prepared once and bound to the variable itself, so assigning project
      // before each execute supplies the next row's value.
      soci::statement insert =
          (sql.prepare << "INSERT INTO zhoubao (sdate, sfabr, xiangmmc) VALUES ('2026-01-01 08:00:00', 'bench', :x)",
           soci::use(project));
      for (int i = 0; i < tasks; ++i) {
        // The trailing characters give the page text that HTML has to escape.
        project = "project " + std::to_string(i) + " <&>";
        insert.execute(true);
      }
    });
    app::AccountOptions accounts;
    accounts.initial_password = "1";
    accounts.password_cost = app::PasswordCost::kMin;
    application_ = std::make_unique<web::WebApplication>(
        "0123456789abcdef", [](web::WebApplication& app) { return std::make_unique<pages::ReportPage>(app); });
    auto session = std::make_shared<app::AppSession>(*database_, accounts, "127.0.0.1");
    session->reguser("bench", "pw");
    session->login("bench", "pw");
    application_->set_data(session);
    scope_ = std::make_unique<web::CurrentApplicationScope>(application_.get());
  }

  // Members would be destroyed only after this body, so they are reset by hand, users before what
  // they use; the database must be closed before its directory is removed.
  ~ReportPageFixture() {
    scope_.reset();
    application_.reset();
    database_.reset();
    std::filesystem::remove_all(dir_);
  }

  web::WebApplication& application() { return *application_; }
  // A task changed behind the session's back: its next view reads the page again.
  void ChangeATask() {
    database_->Run([](soci::session& sql) { sql << "UPDATE zhoubao SET chulfs = chulfs || 'x' WHERE id = 1"; });
  }
  pages::ReportPage& page() { return static_cast<pages::ReportPage&>(application_->active_page()); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<db::Database> database_;
  std::unique_ptr<web::WebApplication> application_;
  std::unique_ptr<web::CurrentApplicationScope> scope_;
};

void RenderPages(benchmark::State& state, int page, bool changed = false) {
  ReportPageFixture fixture(static_cast<int>(state.range(0)));
  fixture.page().grid1.GoToPage(page);
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      fixture.ChangeATask();
      state.ResumeTiming();
    }
    std::string html = fixture.application().RenderPage("bench");
    bytes += html.size();
    benchmark::DoNotOptimize(html);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ReportPageFirst(benchmark::State& state) { RenderPages(state, 0); }
void BM_ReportPageMiddle(benchmark::State& state) { RenderPages(state, static_cast<int>(state.range(0)) / 40); }
// Every view after a change by someone else: the page is read again.
void BM_ReportPageChanged(benchmark::State& state) { RenderPages(state, 0, true); }

BENCHMARK(BM_ReportPageFirst)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReportPageMiddle)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReportPageChanged)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
