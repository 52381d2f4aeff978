// The main page shown to browsers without a session, with a server that
// signs its tokens: a bare visit makes no session, the first event makes one
// once its token is checked, and every other token is refused as a wrong
// session token is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include "tests/web/http_test_client.h"
#include "tests/web/test_server.h"
#include "web/controls.h"
#include "web/page.h"
#include "web/session_resumer.h"
#include "web/start_token.h"
#include "web/web_application.h"

namespace web {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using testing::Browser;
using testing::TestServer;
using testing::TextOf;

// Fixed so that the tests can sign tokens of their own that the server under test accepts as its
// own work.
const std::string kKey(StartTokens::kKeyBytes, 'k');

// Holds a handler until the test lets it go.
struct Gate {
  // Guards both flags. They are never set back, so a gate serves for one passage only.
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;

  // Called by the handler: reports that it is inside, then blocks. A gate that is already open
  // lets it straight through, because the flag is checked before sleeping. The 10-second limit
  // keeps a failed test from hanging.
  void Pass() {
    std::unique_lock lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
  }
  // Called by the test to be sure the handler is running. It also returns after 10 seconds without
  // one, so the checks that follow have to notice that.
  void WaitEntered() {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), [this] { return entered; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// What a visitor without an account sees. Its handlers keep references to the counter and the
// gate, so both must outlive every page.
class EntryPage : public Page {
 public:
  EntryPage(WebApplication& app, std::atomic<int>& clicks, Gate& gate)
      : Page(app, "EntryPage"), name(Add<Edit>("name")) {
    SetSize(300, 200);
    Add<Label>("note", "welcome");
    Add<Button>("show", "Show").on_click = [this, &clicks] {
      ++clicks;
      application().ShowMessage("hello " + name.text());
    };
    Add<Button>("wait", "Wait").on_click = [this, &gate] {
      // Blocks inside the handler, which keeps the request unanswered and its session busy until
      // the test opens the gate.
      gate.Pass();
      application().ShowMessage("waited");
    };
    Add<Button>("login", "Login").on_click = [this] { SignIn(); };
  }
  Edit& name;

 private:
  // Defined after HomePage, which it creates and which must be a complete type there.
  void SignIn();
};

class HomePage : public Page {
 public:
  explicit HomePage(WebApplication& app) : Page(app, "HomePage") { Add<Label>("home", "signed in"); }
};

void EntryPage::SignIn() {
  // Naming an account makes this a sign-in as well as a change of session id. The page is then
  // released and replaced, in the same order as ProbePage's Next button uses.
  application().RenewSession("alice");
  Release();
  application().Show(std::make_unique<HomePage>(application()));
}

// Takes the resume token "good" (account alice) and no other.
class FixedResumer : public SessionResumer {
 public:
  std::string Issue(WebApplication&) override { return "good"; }
  bool Resume(std::string_view token, WebApplication& application) override {
    if (token != "good") return false;
    // The page factory looks at this account, so a resumed session opens on HomePage and not on
    // the entry page.
    application.set_account("alice");
    return true;
  }
  bool Touch(std::string_view token) override { return token == "good"; }
  void End(std::string_view) override {}
};

// Reads the count from the server's metrics page. Returns -1 when the request fails or the series
// is absent, so that neither can pass for a count of 0.
double AnonymousSessions(int port) {
  httplib::Client client("127.0.0.1", port);
  auto result = client.Get("/metrics");
  // The leading line break ties the match to the start of a line, and the closing space puts the
  // number right behind it.
  const std::string series = "\nweekly_report_sessions{state=\"anonymous\"} ";
  const std::size_t at = result ? result->body.find(series) : std::string::npos;
  return at == std::string::npos ? -1 : std::stod(result->body.substr(at + series.size()));
}

class StartPageTest : public ::testing::Test {
 protected:
  // Each server gets its own session list, but all servers of one test share clicks_ and gate_.
  std::unique_ptr<TestServer> NewServer(std::string key, std::size_t per_address = 2000) {
    ServerOptions options;
    options.start_token_key = std::move(key);
    options.max_anonymous_sessions_per_address = per_address;
    options.resumer = std::make_shared<FixedResumer>();
    return std::make_unique<TestServer>(options, [this](WebApplication& app) -> std::unique_ptr<Page> {
      // The account decides the page: it is set for a resumed session and empty for a new visitor.
      if (!app.account().empty()) return std::make_unique<HomePage>(app);
      return std::make_unique<EntryPage>(app, clicks_, gate_);
    }, [](WebApplication&) {});
  }
  void SetUp() override { server_ = NewServer(kKey); }

  std::size_t Sessions() { return server_->server().sessions().size(); }

  std::atomic<int> clicks_{0};
  Gate gate_;
  // Declared last so that it stops before the counter and the gate its handlers use are destroyed.
  std::unique_ptr<TestServer> server_;
};

TEST_F(StartPageTest, ABareVisitMakesNoSessionAndGivesTheCookieANewSessionWouldHave) {
  Browser browser(server_->port());
  auto first = browser.Open();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_THAT(first->get_header_value("Set-Cookie"), MatchesRegex("wr_sid=[0-9a-f]{64}; Path=/; HttpOnly; SameSite=Lax"));
  EXPECT_EQ(first->get_header_value("Cache-Control"), "no-store");
  EXPECT_THAT(browser.Token(), MatchesRegex("[0-9a-f]{64}"));
  EXPECT_EQ(TextOf(browser.page(), "note"), "welcome");
  // A reload keeps the cookie value its token is bound to.
  const std::string cookie = browser.cookie("wr_sid");
  auto again = browser.Open();
  EXPECT_FALSE(again->has_header("Set-Cookie"));
  EXPECT_EQ(browser.cookie("wr_sid"), cookie);
  EXPECT_EQ(Sessions(), 0u);
  EXPECT_EQ(AnonymousSessions(server_->port()), 0);
}

TEST_F(StartPageTest, ThePageIsTheOneASessionShowsButForTheTokensValue) {
  auto with_sessions = NewServer("");
  Browser stateless(server_->port());
  Browser classic(with_sessions->port());
  stateless.Open();
  classic.Open();
  // Makes sure the two pages really come about differently: this server has a session after the
  // visit, the other has none.
  ASSERT_EQ(with_sessions->server().sessions().size(), 1u);
  std::string page = stateless.page();
  // Puts the second page's token in place of the first one's 64 characters. Whatever else differs,
  // down to a single byte, then fails the comparison.
  page.replace(page.find(stateless.Token()), 64, classic.Token());
  EXPECT_EQ(page, classic.page());
}

TEST_F(StartPageTest, TheFirstEventStartsTheSessionAndIsTakenAsASessionsEventIs) {
  Browser browser(server_->port());
  browser.Open();
  // Before the first event the cookie names no session; it is only the value that the page's token
  // was issued for.
  const std::string binding = browser.cookie("wr_sid");
  auto answer = browser.Post("show:click", {{"name", "bob"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 303);
  EXPECT_THAT(answer->get_header_value("Set-Cookie"), MatchesRegex("wr_sid=[0-9a-f]{64}; Path=/; HttpOnly; SameSite=Lax"));
  // The session has an id of its own, never the value the page was bound to.
  EXPECT_NE(browser.cookie("wr_sid"), binding);
  EXPECT_EQ(Sessions(), 1u);
  browser.Open();
  EXPECT_THAT(browser.alerts(), ElementsAre("hello bob"));
  // Goes to the session the first event made: the count of sessions stays at 1 while the clicks
  // reach 2.
  EXPECT_EQ(browser.Act("show:click", {{"name", "eve"}}), std::vector<std::string>{"hello eve"});
  EXPECT_EQ(clicks_, 2);
  EXPECT_EQ(Sessions(), 1u);
}

TEST_F(StartPageTest, ASignInFromThePageGetsOneRenewedSessionCookie) {
  Browser browser(server_->port());
  browser.Open();
  auto answer = browser.Post("login:click");
  ASSERT_TRUE(answer);
  // The event both starts a session and renews it, yet only the final id may be sent; a cookie for
  // the short-lived first id would make three.
  EXPECT_EQ(answer->get_header_value_count("Set-Cookie"), 2u);  // the session's and the resume token's
  browser.Open();
  EXPECT_EQ(TextOf(browser.page(), "home"), "signed in");
  EXPECT_EQ(server_->server().sessions().signed_in(), 1u);
}

TEST_F(StartPageTest, EveryOtherTokenOrAMissingCookieIsRefusedAndMakesNoSession) {
  Browser browser(server_->port());
  browser.Open();
  const std::string cookie = browser.cookie("wr_sid");
  const std::string good = browser.Token();
  std::string forged = good;
  // Changes just the last digit, so the length and the alphabet stay right and only the signature
  // check can tell.
  forged.back() = forged.back() == '0' ? '1' : '0';
  const std::chrono::seconds lifetime = std::chrono::minutes(10);
  // A clock one hour behind: with a lifetime of 10 minutes, a token issued on it ran out 50
  // minutes ago.
  const auto long_ago = [] { return std::chrono::system_clock::now() - std::chrono::hours(1); };
  // Several tokens are signed with the server's own key, to show that a good signature is not
  // enough: the cookie, the page and the time must fit as well.
  const struct {
    const char* what;
    std::string token;
    std::string cookie;  // empty: none sent
  } cases[] = {
      {"forged signature", forged, cookie},
      {"token of another cookie", StartTokens(kKey, lifetime).Issue(std::string(64, 'e'), "EntryPage"), cookie},
      {"expired token", StartTokens(kKey, lifetime, long_ago).Issue(cookie, "EntryPage"), cookie},
      {"missing cookie", good, ""},
      {"token for another page", StartTokens(kKey, lifetime).Issue(cookie, "HomePage"), cookie},
      {"token of another key", StartTokens(std::string(32, 'x'), lifetime).Issue(cookie, "EntryPage"), cookie},
      {"session-like token", std::string(64, 'a'), cookie},
      {"empty token", "", cookie},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Browser attacker(server_->port());
    if (!c.cookie.empty()) attacker.set_cookie("wr_sid", c.cookie);
    attacker.Open();
    auto answer = attacker.Post("show:click", {{"name", "mallory"}}, c.token);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 303);
    EXPECT_EQ(answer->get_header_value("Location"), "/");
    EXPECT_FALSE(answer->has_header("Set-Cookie"));
    // Checked after each case, so the trace names the one that left a session behind.
    EXPECT_EQ(Sessions(), 0u);
  }
  EXPECT_EQ(clicks_, 0);
  // The real page's token is still good.
  EXPECT_THAT(browser.Act("show:click", {{"name", "bob"}}), ElementsAre("hello bob"));
}

TEST_F(StartPageTest, AProcessWithTheSameKeyTakesTheFormAndOneWithAnotherKeyDoesNot) {
  auto same_key = NewServer(kKey);
  auto other_key = NewServer(std::string(32, 'o'));
  Browser browser(server_->port());
  browser.Open();
  // The token carries all that is needed to check it, so a process that never served the page can
  // take the form if it has the same key.
  for (TestServer* other : {same_key.get(), other_key.get()}) {
    Browser elsewhere(other->port());
    elsewhere.set_cookie("wr_sid", browser.cookie("wr_sid"));
    elsewhere.Open();  // only for its page id: the token sent is the first process's
    auto answer = elsewhere.Post("show:click", {{"name", "bob"}}, browser.Token());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 303);
    EXPECT_EQ(other->server().sessions().size(), other == same_key.get() ? 1u : 0u);
  }
  // The counter is shared by all three servers, so 1 means that only the one with the same key ran
  // the handler.
  EXPECT_EQ(clicks_, 1);
}

TEST_F(StartPageTest, ASessionStartedByItsFirstEventIsNotPushedOutWhileThatEventRuns) {
  server_ = NewServer(kKey, 1);
  Browser slow(server_->port());
  slow.Open();
  std::vector<std::string> slow_alerts;
  // Act returns only once the gate opens, so it needs a thread of its own. Up to the join the
  // checks use EXPECT and not ASSERT: leaving early with the thread unjoined would end the whole
  // process.
  std::thread waiting([&] { slow_alerts = slow.Act("wait:click"); });
  // Without this the second visitor could arrive before the first session is busy, and the test
  // would prove nothing.
  gate_.WaitEntered();
  // Over the one anonymous session of this address: the oldest one not busy goes.
  Browser next(server_->port());
  next.Open();
  EXPECT_THAT(next.Act("show:click", {{"name", "bob"}}), ElementsAre("hello bob"));
  // One over the cap, which has to wait because the only older session is still serving its
  // request.
  EXPECT_EQ(Sessions(), 2u);
  // Must come before the join, or the handler would sit out its full 10 seconds.
  gate_.Open();
  waiting.join();
  EXPECT_THAT(slow_alerts, ElementsAre("waited"));
}

TEST_F(StartPageTest, TheAnonymousCapStillBoundsTheSessionsThatExist) {
  server_ = NewServer(kKey, 1);
  Browser first(server_->port());
  first.Open();
  // Without the reload the answer is sent only once the event is done.
  ASSERT_EQ(first.Post("show:click", {{"name", "bob"}})->status, 303);
  Browser second(server_->port());
  second.Open();
  // Bob's session is idle by now, so this one takes its place and the count below stays at the cap
  // of 1.
  ASSERT_EQ(second.Post("show:click", {{"name", "carol"}})->status, 303);
  EXPECT_EQ(Sessions(), 1u);
  second.Open();
  EXPECT_THAT(second.alerts(), ElementsAre("hello carol"));
}

TEST_F(StartPageTest, AGoodResumeTokenStillStartsASignedInSessionAndADeadOneNone) {
  Browser returning(server_->port());
  // With a good resume token the bare visit itself starts a session, without waiting for an event.
  returning.set_cookie("wr_resume", "good");
  returning.Open();
  EXPECT_EQ(TextOf(returning.page(), "home"), "signed in");
  EXPECT_EQ(server_->server().sessions().signed_in(), 1u);

  Browser stale(server_->port());
  stale.set_cookie("wr_resume", "ended");
  auto answer = stale.Open();
  ASSERT_TRUE(answer);
  EXPECT_EQ(TextOf(stale.page(), "note"), "welcome");
  EXPECT_TRUE(stale.cookie("wr_resume").empty());  // cleared
  // The one session is the resumed one; the visitor with the dead token is treated like any
  // newcomer and has none until the event below.
  EXPECT_EQ(Sessions(), 1u);
  EXPECT_THAT(stale.Act("show:click", {{"name", "bob"}}), ElementsAre("hello bob"));
}

}  // namespace
}  // namespace web
