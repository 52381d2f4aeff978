// The report page's HTML, byte for byte, in the states a user meets: the
// first grid page, a later page with a picked row and alerts, a find, an
// empty table. The browser tests rely on this markup; a change to how the
// page is written must leave it as it is (the expected documents are files
// under tests/data/report_page/; WR_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>
#include <soci/soci.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/app_session.h"
#include "db/database.h"
#include "pages/report_page.h"
#include "web/web_application.h"

namespace pages::testing {
namespace {

constexpr const char* kToken = "00112233445566778899aabbccddeeff";

class ReportPageRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("wr-render-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(dir_);
    db::DatabaseOptions options;
    options.url = "sqlite:" + (dir_ / "weekly.sqlite").string();
    options.pool_size = 2;
    database_ = std::make_unique<db::Database>(options);
  }

  void TearDown() override {
    scope_.reset();
    application_.reset();
    database_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Tasks 1..n with texts that need escaping, Chinese, and some completed.
  void Seed(int n) {
    database_->RunInTransaction([&](soci::session& sql) {
      for (int i = 1; i <= n; ++i) {
        std::string sdate = "2026-01-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) + " 08:00:00";
        std::string project = i % 3 == 0 ? "项目 " + std::to_string(i) : "project <" + std::to_string(i) + "> & \"q\" 'a'";
        std::string handler = i % 4 == 0 ? "bob" : "";
        std::string how = i % 4 == 0 ? "处理 " + std::to_string(i) : "";
        std::string plan = i % 5 == 0 ? "plan " + std::to_string(i) : "";
        int done = i % 2;
        sql << "INSERT INTO zhoubao (sdate, sfabr, xiangmmc, jiesr, chulfs, houxjh, haos, sfwc) "
               "VALUES (:d, 'seed', :x, :j, :c, :h, '4', :w)",
            soci::use(sdate), soci::use(project), soci::use(handler), soci::use(how), soci::use(plan), soci::use(done);
      }
    });
  }

  void LogIn() {
    app::AccountOptions accounts;
    accounts.initial_password = "1";
    accounts.password_cost = app::PasswordCost::kMin;
    application_ = std::make_unique<web::WebApplication>(
        kToken, [](web::WebApplication& app) { return std::make_unique<ReportPage>(app); });
    auto session = std::make_shared<app::AppSession>(*database_, accounts, "127.0.0.1");
    ASSERT_EQ(session->reguser("alice", "pw"), 1);
    ASSERT_TRUE(session->login("alice", "pw"));
    application_->set_data(session);
    scope_ = std::make_unique<web::CurrentApplicationScope>(application_.get());
  }

  // Submits the form of the page shown with `event` and `fields`.
  void Act(const std::string& event, const std::string& fields = "") {
    std::string body = std::string("_t=") + kToken + "&_p=" + std::to_string(application_->active_page().page_id()) +
                       "&_ev=" + event + (fields.empty() ? "" : "&" + fields);
    application_->HandleEvent(web::FormValues::Parse(body));
  }

  std::string Render() { return application_->RenderPage("周报"); }

  static void ExpectGolden(const std::string& name, const std::string& html) {
    const std::filesystem::path path = std::filesystem::path(WR_TEST_DATA_DIR) / "report_page" / (name + ".html");
    if (const char* update = std::getenv("WR_UPDATE_GOLDEN"); update && std::string(update) == "1") {
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << html;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_TRUE(expected.str() == html) << name << ": the page differs from " << path << "\n" << html;
  }

  std::filesystem::path dir_;
  std::unique_ptr<db::Database> database_;
  std::unique_ptr<web::WebApplication> application_;
  std::unique_ptr<web::CurrentApplicationScope> scope_;
};

TEST_F(ReportPageRenderTest, FirstPageOfAFullTable) {
  Seed(45);
  LogIn();
  ExpectGolden("first_page", Render());
  // Rendering again reads the same page again.
  ExpectGolden("first_page", Render());
}

TEST_F(ReportPageRenderTest, LastPageWithAPickedRowAndAlerts) {
  Seed(45);
  LogIn();
  Render();
  Act("grid1:page:2");
  Act("grid1:link:5:3:2", "edt1=typed");
  Act("grid1:button:6:1:2");
  ExpectGolden("picked_row", Render());
}

TEST_F(ReportPageRenderTest, FindMovesToThePageOfTheRowFound) {
  Seed(45);
  LogIn();
  Render();
  Act("grid1:find", "grid1%24find=%E9%A1%B9%E7%9B%AE+12");
  ExpectGolden("found_row", Render());
}

TEST_F(ReportPageRenderTest, AMiddlePageOfALongTable) {
  Seed(300);
  LogIn();
  Render();
  Act("grid1:page:7");
  ExpectGolden("middle_page", Render());
}

TEST_F(ReportPageRenderTest, EmptyTable) {
  LogIn();
  ExpectGolden("empty_table", Render());
}

}  // namespace
}  // namespace pages::testing
