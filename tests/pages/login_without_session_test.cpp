// The login page before any session: a bare visit makes none; the first
// login or registration makes one, on any process that shares the device
// key; a returning browser's resume token still opens its report page.
#include <gmock/gmock.h>

#include "app/device_cookie.h"
#include "tests/pages/pages_fixture.h"

namespace pages::testing {
namespace {

using ::testing::ElementsAre;
using web::testing::HasElement;
using web::testing::TextOf;

const std::string kDeviceKey(app::DeviceCookies::kKeyBytes, 'd');

// Every process of these tests signs with one device key, as the settings
// of several processes behind one balancer have it.
class LoginWithoutSessionTest : public PagesTest {
 protected:
  void AdjustAccountOptions(app::AccountOptions& accounts) override { accounts.device_cookies = DeviceCookies(); }

  static std::shared_ptr<const app::DeviceCookies> DeviceCookies() {
    return std::make_shared<app::DeviceCookies>(kDeviceKey, std::chrono::hours(24));
  }

  web::SessionList& sessions() { return controller_->server().sessions(); }
};

TEST_F(LoginWithoutSessionTest, ABareVisitMakesNoSessionRegistrationAndLoginMakeOne) {
  auto browser = NewBrowser();
  auto again = NewBrowser();
  EXPECT_TRUE(HasElement(browser->page(), "btn1"));
  EXPECT_EQ(sessions().size(), 0u);
  EXPECT_THAT(browser->Act("btnreg:click", {{"edt1", "alice"}, {"edt2", "pw"}}), ElementsAre("注册-alice-成功"));
  EXPECT_EQ(sessions().anonymous(), 1u);
  EXPECT_THAT(browser->Act("btn1:click", {{"edt1", "alice"}, {"edt2", "pw"}}), ElementsAre());
  EXPECT_EQ(TextOf(browser->page(), "lbl7"), "alice");
  // The other visitor's first event is a login: straight to its report page.
  EXPECT_THAT(again->Act("btn1:click", {{"edt1", "alice"}, {"edt2", "pw"}}), ElementsAre());
  EXPECT_TRUE(HasElement(again->page(), "grid1"));
  EXPECT_EQ(sessions().size(), 2u);
  EXPECT_EQ(sessions().signed_in(), 2u);
}

TEST_F(LoginWithoutSessionTest, TheFirstEventsRefusalsAreTheAlertsOfToday) {
  auto browser = NewBrowser();
  EXPECT_THAT(browser->Act("btn1:click", {{"edt1", " "}, {"edt2", "pw"}}), ElementsAre("用户不能为空"));
  EXPECT_THAT(browser->Act("btn1:click", {{"edt1", "nobody"}, {"edt2", "pw"}}), ElementsAre("登录失败"));
  EXPECT_EQ(sessions().anonymous(), 1u);
}

TEST_F(LoginWithoutSessionTest, TheLoginPageOfOneProcessLogsInOnAnotherWithTheSameKey) {
  LoggedIn("bob");  // registered
  web::ServerOptions options;
  options.bind_address = "127.0.0.1";
  options.port = 0;
  options.worker_threads = 4;
  app::AccountOptions accounts;
  accounts.password_cost = app::PasswordCost::kMin;
  accounts.device_cookies = DeviceCookies();
  app::ExportSettings exports;
  exports.folder = (dir_ / "exports-2").string();
  ServerController second(options, *database_, accounts, exports);
  const int second_port = second.server().Bind();
  std::thread serving([&] { second.server().Run(); });

  auto shown_here = NewBrowser();
  Browser there(second_port);
  there.set_cookie("wr_sid", shown_here->cookie("wr_sid"));
  there.Open();  // for its page id only: the token posted is the first process's
  auto answer = there.Post("btn1:click", {{"edt1", "bob"}, {"edt2", "pw"}}, shown_here->Token());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 303);
  there.Open();
  EXPECT_EQ(TextOf(there.page(), "lbl7"), "bob");
  EXPECT_EQ(second.server().sessions().signed_in(), 1u);

  second.server().Stop();
  serving.join();
}

TEST_F(LoginWithoutSessionTest, AReturningBrowsersResumeTokenOpensItsReportPageWithNoAnonymousSession) {
  auto browser = LoggedIn("carol");
  ASSERT_FALSE(browser->cookie("wr_resume").empty());
  // Its process has forgotten it (here: the browser lost the session cookie).
  Browser returning(port_);
  returning.set_cookie("wr_resume", browser->cookie("wr_resume"));
  returning.Open();
  EXPECT_TRUE(HasElement(returning.page(), "grid1"));
  EXPECT_EQ(TextOf(returning.page(), "lbl7"), "carol");
  EXPECT_EQ(sessions().anonymous(), 0u);
  EXPECT_EQ(sessions().signed_in(), 2u);
}

}  // namespace
}  // namespace pages::testing
