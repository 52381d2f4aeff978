// The report page's export under the process's bounds: no turn means the
// busy alert and nothing written; a failure means the failure alert; the
// export folder is checked at start and by the health check.
#include <gmock/gmock.h>

#include <fstream>
#include <string>

#include "tests/pages/pages_fixture.h"

namespace pages::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using web::testing::HasElement;

// Every file under `folder`, at any depth.
int FilesIn(const std::filesystem::path& folder) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) files += entry.is_regular_file();
  return files;
}

class ExportLimitsTest : public PagesTest {
 protected:
  void AdjustExportSettings(app::ExportSettings& exports) override {
    exports.max_running = 1;
    exports.queue = 1;
    exports.queue_wait_seconds = 1;
  }
};

TEST_F(ExportLimitsTest, AnExportWithNoTurnIsToldBusyAndStoresNothing) {
  SeedTasks(3);
  auto browser = LoggedIn("alice");
  // Another export runs, and another waits for its turn: the queue is full.
  auto running = controller_->export_limiter().Enter();
  ASSERT_NE(running, nullptr);
  std::thread waiting([this] { auto turn = controller_->export_limiter().Enter(); });
  while (controller_->export_limiter().waiting() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto res = browser->Post("btn1:click");
  waiting.join();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 303);
  browser->Open();
  EXPECT_THAT(browser->alerts(), ElementsAre("导出繁忙，请稍后再试"));
  EXPECT_EQ(FilesIn(exports_.folder), 0);
  // The wait alone runs out too; once the turn is free the export goes.
  res = browser->Post("btn1:click");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 303);
  running.reset();
  res = browser->Post("btn1:click");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body.substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4));
  // The workbook went with the answer: nothing is left in the folder.
  EXPECT_EQ(FilesIn(exports_.folder), 0);
  // The metrics counted the refusals (the page's two and the waiting
  // thread's, whose wait ran out) and the one workbook written.
  httplib::Client client("127.0.0.1", port_);
  auto metrics = client.Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_THAT(metrics->body, HasSubstr("weekly_report_exports_refused_total 3\n"));
  EXPECT_THAT(metrics->body, HasSubstr("weekly_report_export_size_bytes_count 1\n"));
  EXPECT_THAT(metrics->body, HasSubstr("weekly_report_export_duration_seconds_count 1\n"));
  EXPECT_THAT(metrics->body, HasSubstr("weekly_report_exports_running 0\n"));
  EXPECT_THAT(metrics->body, HasSubstr("weekly_report_exports_queued 0\n"));
}

TEST_F(ExportLimitsTest, AnExportThatCannotWriteShowsTheFailureAndTheHealthCheckSaysSo) {
  SeedTasks(3);
  auto browser = LoggedIn("alice");
  EXPECT_EQ(browser->client().Get("/healthz")->status, 200);
  std::filesystem::remove_all(exports_.folder);
  std::ofstream(exports_.folder) << "a file where the folder was";
  auto res = browser->Post("btn1:click");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 303);
  browser->Open();
  EXPECT_THAT(browser->alerts(), ElementsAre("导出失败"));
  EXPECT_TRUE(HasElement(browser->page(), "grid1"));
  EXPECT_EQ(browser->client().Get("/healthz")->status, 503);
  std::filesystem::remove(exports_.folder);
}

TEST_F(ExportLimitsTest, TheServerDoesNotStartOnAnExportFolderItCannotUseAndNamesIt) {
  const std::filesystem::path blocked = dir_ / "blocked";
  std::ofstream(blocked) << "a file";
  app::ExportSettings exports;
  exports.folder = (blocked / "exports").string();
  web::ServerOptions options;
  options.bind_address = "127.0.0.1";
  options.port = 0;
  try {
    ServerController controller(options, *database_, app::AccountOptions{}, exports);
    FAIL() << "started";
  } catch (const app::ExportFolderError& error) {
    EXPECT_NE(std::string(error.what()).find(exports.folder), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace pages::testing
