// The login page over loopback: the empty-name check, registration, login
// and the move to the report page.
#include <gmock/gmock.h>

#include "app/login_throttle.h"
#include "app/password_hasher.h"
#include "tests/app/login_guard_helpers.h"
#include "tests/pages/pages_fixture.h"

namespace pages::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using web::testing::Attribute;
using web::testing::HasElement;
using web::testing::TagWithId;
using web::testing::TextOf;

using LoginPageTest = PagesTest;

// Drives the login form over HTTP against a running server and checks the alerts, the page that
// comes next and the rows in xs_user and xs_loginlog. Act posts an event with the values of the
// boxes, and its result is compared with the expected alerts, so an empty ElementsAre() means that
// no alert came. Reaching the report page is recognised by grid1 or by the user name in lbl7. Each
// test starts on an empty database, so a name must be registered before it can log in. The guarded
// suite replaces the server to reach the throttling and busy answers.
TEST_F(LoginPageTest, ShowsTheDesignedFormWithThePhoneViewport) {
  auto browser = NewBrowser();
  const std::string& page = browser->page();
  EXPECT_THAT(page, HasSubstr("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0, "
                              "maximum-scale=1.0, user-scalable=0\">"));
  EXPECT_EQ(TextOf(page, "lbl1"), "用户名");
  EXPECT_EQ(TextOf(page, "lbl2"), "密码");
  EXPECT_EQ(TextOf(page, "btn1"), "登录");
  EXPECT_EQ(TextOf(page, "btnreg"), "注册");
  EXPECT_EQ(TextOf(page, "lbl3"), "   2017-8-15   ");
  EXPECT_EQ(Attribute(TagWithId(page, "edt2"), "type"), "password");
  EXPECT_EQ(Attribute(TagWithId(page, "edt1"), "tabindex"), "1");
  EXPECT_EQ(Attribute(TagWithId(page, "btnreg"), "tabindex"), "4");
}

// Empty text, spaces and a tab each go to both buttons, six posts in all; the count at the end
// shows that none of them registered a user.
TEST_F(LoginPageTest, ANameOfBlanksIsRefusedByBothButtons) {
  auto browser = NewBrowser();
  for (const char* button : {"btn1:click", "btnreg:click"}) {
    for (const char* name : {"", "   ", " \t "}) {
      EXPECT_THAT(browser->Act(button, {{"edt1", name}, {"edt2", "pw"}}), ElementsAre("用户不能为空"))
          << button << " [" << name << "]";
    }
  }
  EXPECT_EQ(QueryOne<long long>("select count(*) from xs_user"), 0);
}

TEST_F(LoginPageTest, RegistrationSucceedsOnceAndDoesNotLogIn) {
  auto browser = NewBrowser();
  EXPECT_THAT(browser->Act("btnreg:click", {{"edt1", "alice"}, {"edt2", "secret"}}), ElementsAre("注册-alice-成功"));
  EXPECT_TRUE(HasElement(browser->page(), "btnreg"));  // still the login page
  EXPECT_FALSE(HasElement(browser->page(), "grid1"));
  // The password differs this time, so the refusal depends on the name alone.
  EXPECT_THAT(browser->Act("btnreg:click", {{"edt1", "alice"}, {"edt2", "other"}}), ElementsAre("注册失败"));
  EXPECT_EQ(QueryOne<long long>("select count(*) from xs_user where uname = 'alice'"), 1);
  EXPECT_EQ(QueryOne<std::string>("select ulevel from xs_user where uname = 'alice'"), "2");
  // The stored verifier is a hash, never the typed password.
  EXPECT_THAT(QueryOne<std::string>("select upass from xs_user where uname = 'alice'"), HasSubstr("$argon2id$"));
}

TEST_F(LoginPageTest, AnEmptyPasswordBoxRegistersWithTheInitialPassword) {
  auto browser = NewBrowser();
  EXPECT_THAT(browser->Act("btnreg:click", {{"edt1", "carol"}, {"edt2", ""}}), ElementsAre("注册-carol-成功"));
  // The fixture sets initial_password to "1", so that is what an empty box at registration must
  // have stored.
  EXPECT_THAT(browser->Act("btn1:click", {{"edt1", "carol"}, {"edt2", "1"}}), ElementsAre());
  EXPECT_TRUE(HasElement(browser->page(), "grid1"));
}

// The alert repeats the typed text with its trailing blank, while the row holds the trimmed name.
// Logging in as "BOB " still finds "bob", and both the page and the login log take the stored
// spelling, not the typed one.
TEST_F(LoginPageTest, ANameIsStoredTrimmedAndShownAsStoredWhateverItsSpelling) {
  auto browser = NewBrowser();
  EXPECT_THAT(browser->Act("btnreg:click", {{"edt1", "bob "}, {"edt2", "pw"}}), ElementsAre("注册-bob -成功"));
  EXPECT_EQ(QueryOne<std::string>("select uname from xs_user"), "bob");
  browser->Act("btn1:click", {{"edt1", "BOB "}, {"edt2", "pw"}});
  EXPECT_EQ(TextOf(browser->page(), "lbl7"), "bob");
  EXPECT_EQ(QueryOne<std::string>("select uname from xs_loginlog"), "bob");
}

// An unknown name gets the same alert as a wrong password, so the answer does not tell which names
// exist. The name box keeps the last typed name, and failed attempts leave no row in the login
// log.
TEST_F(LoginPageTest, AWrongPasswordOrUnknownNameFailsAndKeepsNoPassword) {
  auto browser = NewBrowser();
  browser->Act("btnreg:click", {{"edt1", "dave"}, {"edt2", "right"}});
  EXPECT_THAT(browser->Act("btn1:click", {{"edt1", "dave"}, {"edt2", "wrong-one"}}), ElementsAre("登录失败"));
  EXPECT_THAT(browser->Act("btn1:click", {{"edt1", "nobody"}, {"edt2", "right"}}), ElementsAre("登录失败"));
  EXPECT_THAT(browser->page(), Not(HasSubstr("wrong-one")));
  EXPECT_EQ(Attribute(TagWithId(browser->page(), "edt1"), "value"), "nobody");
  EXPECT_EQ(QueryOne<long long>("select count(*) from xs_loginlog"), 0);
}

TEST_F(LoginPageTest, LoginLogsTheClientRenewsTheSessionAndShowsTheReportPage) {
  auto browser = NewBrowser();
  browser->Act("btnreg:click", {{"edt1", "erin"}, {"edt2", "pw"}});
  // Read after the registration, so that the change checked below comes from the login itself.
  std::string id_before = browser->cookie("wr_sid");
  EXPECT_THAT(browser->Act("btn1:click", {{"edt1", "erin"}, {"edt2", "pw"}}), ElementsAre());
  EXPECT_NE(browser->cookie("wr_sid"), id_before);
  EXPECT_EQ(TextOf(browser->page(), "lbl7"), "erin");
  EXPECT_EQ(QueryOne<std::string>("select ip from xs_loginlog where uname = 'erin'"), "127.0.0.1");
  EXPECT_THAT(QueryOne<std::string>("select ontime from xs_loginlog"),
              ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
}

// The server again with a login throttle on a clock the test moves and a
// hashing pool of one thread and one queue place.
class GuardedLoginPageTest : public PagesTest {
 protected:
  // The base class has already started a server, so that one goes first: Stop ends Run, join waits
  // for the thread, and only then is the controller destroyed. The database stays. The new server
  // takes over the same members, so the base TearDown stops it like the first.
  void SetUp() override {
    PagesTest::SetUp();
    controller_->server().Stop();
    thread_.join();
    controller_.reset();
    app::AccountOptions accounts;
    accounts.initial_password = "1";
    accounts.password_cost = app::PasswordCost::kMin;
    accounts.hasher = std::make_shared<app::PasswordHasher>(std::make_unique<app::HashPool>(1, 1));
    accounts.login_throttle = std::make_shared<app::LoginThrottle>(app::FailurePolicy{}, clock_.clock());
    // Kept so that a test can fill the very pool the server hashes on.
    hasher_ = accounts.hasher;
    web::ServerOptions options;
    options.bind_address = "127.0.0.1";
    options.port = 0;
    options.worker_threads = 8;
    controller_ = std::make_unique<ServerController>(options, *database_, accounts);
    port_ = controller_->server().Bind();
    thread_ = std::thread([this] { controller_->server().Run(); });
  }

  // Outlives the server whose throttle uses it, because TearDown destroys the controller before
  // the fixture's members go.
  wr_test::FakeSteadyClock clock_;
  std::shared_ptr<app::PasswordHasher> hasher_;
};

// Five wrong passwords get the ordinary failure alert; the sixth attempt is told to wait although
// its password is right. A fresh browser with the untried name bob is told the same, because it
// comes from the same address.
TEST_F(GuardedLoginPageTest, RepeatedFailuresGetTheWaitAlertEvenWithTheRightPassword) {
  auto browser = NewBrowser();
  browser->Act("btnreg:click", {{"edt1", "alice"}, {"edt2", "right"}});
  for (int i = 0; i < 5; ++i) {
    EXPECT_THAT(browser->Act("btn1:click", {{"edt1", "alice"}, {"edt2", "wrong"}}), ElementsAre("登录失败")) << i;
  }
  EXPECT_THAT(browser->Act("btn1:click", {{"edt1", "alice"}, {"edt2", "right"}}),
              ElementsAre("登录失败次数过多，请稍后再试"));
  EXPECT_THAT(NewBrowser()->Act("btn1:click", {{"edt1", "bob"}, {"edt2", "x"}}),
              ElementsAre("登录失败次数过多，请稍后再试"))
      << "the address waits too";
  EXPECT_TRUE(HasElement(browser->page(), "btn1"));
  EXPECT_EQ(QueryOne<long long>("select count(*) from xs_loginlog"), 0);

  // One second on the test's clock ends the wait, without any real delay, and the right password
  // is accepted again.
  clock_.Advance(std::chrono::seconds(1));
  EXPECT_THAT(browser->Act("btn1:click", {{"edt1", "alice"}, {"edt2", "right"}}), ElementsAre());
  EXPECT_EQ(TextOf(browser->page(), "lbl7"), "alice");
}

TEST_F(GuardedLoginPageTest, AFullHashingPoolGetsTheBusyAlertAndStoresNothing) {
  auto browser = NewBrowser();
  browser->Act("btnreg:click", {{"edt1", "carol"}, {"edt2", "pw"}});
  {
    wr_test::PoolGate gate;
    // The gate occupies the pool's single thread and the filler below takes its single queue
    // place, so the next hash has nowhere to go. Registration and login both need one, and both
    // must answer busy.
    gate.Block(hasher_->pool());
    std::future<void> filler = hasher_->pool().Post([] {});
    EXPECT_THAT(browser->Act("btnreg:click", {{"edt1", "dave"}, {"edt2", "pw"}}), ElementsAre("服务器繁忙，请稍后再试"));
    EXPECT_THAT(browser->Act("btn1:click", {{"edt1", "carol"}, {"edt2", "pw"}}), ElementsAre("服务器繁忙，请稍后再试"));
    EXPECT_EQ(QueryOne<long long>("select count(*) from xs_user where uname = 'dave'"), 0);
    EXPECT_TRUE(HasElement(browser->page(), "btn1"));
    // The pool has to be free before the retries: opening the gate releases the thread, and
    // waiting for the filler shows that the queued job has run too.
    gate.Open();
    filler.get();
  }
  // Had the busy answer stored dave after all, this second registration would be refused as a
  // duplicate.
  EXPECT_THAT(browser->Act("btnreg:click", {{"edt1", "dave"}, {"edt2", "pw"}}), ElementsAre("注册-dave-成功"));
  EXPECT_THAT(browser->Act("btn1:click", {{"edt1", "carol"}, {"edt2", "pw"}}), ElementsAre());
  EXPECT_EQ(TextOf(browser->page(), "lbl7"), "carol");
}

}  // namespace
}  // namespace pages::testing

namespace pages::testing {
namespace {

TEST_F(LoginPageTest, ANameWithAnInvisibleOrLookAlikeCharacterIsRefusedAndNothingStored) {
  auto browser = NewBrowser();
  // The second name is written as two literals because a hex escape takes every hex digit that
  // follows it, and the "a" of "alice" would be read as one.
  for (const char* name : {"al\xe2\x80\x8bice", "\xe2\x80\xae" "alice", "\xd0\xb0lice", "alice\xee\x80\x80"}) {
    EXPECT_THAT(browser->Act("btnreg:click", {{"edt1", name}, {"edt2", "pw"}}), ElementsAre("用户名包含无效字符"));
  }
  EXPECT_EQ(QueryOne<long long>("select count(*) from xs_user"), 0);
  // A full-width spelling is the same name, stored once.
  EXPECT_THAT(browser->Act("btnreg:click", {{"edt1", "\xef\xbd\x81lice"}, {"edt2", "pw"}}),
              ElementsAre("注册-\xef\xbd\x81lice-成功"));
  // Refused because the full-width spelling was already stored as "alice": names are compared
  // without regard to width or case. The success alert above still showed the name as typed.
  EXPECT_THAT(browser->Act("btnreg:click", {{"edt1", "Alice"}, {"edt2", "pw"}}), ElementsAre("注册失败"));
  EXPECT_EQ(QueryOne<std::string>("select uname from xs_user"), "alice");
}

}  // namespace
}  // namespace pages::testing
