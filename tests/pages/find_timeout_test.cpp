// A find that runs past its time tells the user so, and the page goes on.
#include <gmock/gmock.h>

#include <string>

#include "tests/pages/pages_fixture.h"

namespace pages::testing {
namespace {

using ::testing::ElementsAre;
using web::testing::HasElement;

class FindTimeoutTest : public PagesTest {
 protected:
  void AdjustReportSettings(app::ReportSettings& report) override { report.find_timeout_ms = 1; }
};

TEST_F(FindTimeoutTest, AFindPastItsTimeShowsTheAlertAndTheNextRequestWorks) {
  database_->Run([](soci::session& sql) {
    sql << "INSERT INTO zhoubao (sdate, sfabr, xiangmmc) "
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
           "SELECT '2024-01-05 10:30:00', 'seed', 'project' FROM n";
  });
  auto browser = LoggedIn("alice");
  // Two characters: too short for the find index, so the table is scanned.
  auto res = browser->Post("grid1:find", {{"grid1$find", "无此"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 303);
  browser->Open();
  EXPECT_THAT(browser->alerts(), ElementsAre("查找超时，请输入更长的文字"));
  EXPECT_TRUE(HasElement(browser->page(), "grid1"));
  res = browser->Post("btn2:click");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 303);
  browser->Open();
  EXPECT_TRUE(browser->alerts().empty());
}

}  // namespace
}  // namespace pages::testing
