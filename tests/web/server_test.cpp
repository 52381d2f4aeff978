// The web layer over loopback: sessions by cookie, events through the form,
// alerts, file answers, time-outs and request serialisation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>

#include "tests/web/http_test_client.h"
#include "tests/web/raw_connection.h"
#include "tests/web/test_server.h"
#include "web/controls.h"
#include "web/page.h"
#include "web/web_application.h"

namespace web {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::Attribute;
using testing::Browser;
using testing::RawConnection;
using testing::TagWithId;
using testing::TestServer;
using testing::TextOf;

// Shared by the probe pages of one test.
struct Probe {
  // Counts runs of the Show handler. Atomic because handlers run on the server's threads while the
  // test's thread reads it.
  std::atomic<int> clicks{0};
  // Read when a send button is clicked, not when the page is built, so a test can set it after the
  // server has started.
  std::string file_path;
  // Serialisation: how many handlers run at once, at most.
  std::mutex mutex;
  // Signalled each time a handler enters Slow(), so that one already waiting there looks at
  // `running` again.
  std::condition_variable changed;
  // Handlers inside Slow() at this moment; changed only with `mutex` held.
  int running = 0;
  // The highest value `running` has reached since a test last set this to 0.
  int max_running = 0;
};

// Where the Next button leads. Its caption differs from everything on ProbePage, so a test can
// tell that the page has changed.
class SecondPage : public Page {
 public:
  explicit SecondPage(WebApplication& app) : Page(app, "SecondPage"), title(Add<Label>("title", "second")) {}
  Label& title;
};

// Offers one button for each server behaviour under test. The control members are references to
// what Add() returned, so they are good only as long as the page keeps those controls. Results
// that must outlast a page go into the shared Probe.
class ProbePage : public Page {
 public:
  ProbePage(WebApplication& app, Probe& probe)
      : Page(app, "ProbePage"),
        name(Add<Edit>("name")),
        secret(Add<Edit>("secret")),
        flag(Add<CheckBox>("flag", "yes")),
        pick(Add<ComboBox>("pick", std::vector<std::string>{"a", "b"})),
        echo(Add<Label>("echo")),
        show(Add<Button>("show", "Show")),
        hidden_button(Add<Button>("hiddenbtn", "Hidden")),
        probe_(probe) {
    SetSize(400, 300);
    secret.set_password(true);
    // With the first item chosen, a form that leaves out `pick` still gives "a", which is why many
    // expected echoes end in "|a".
    pick.set_item_index(0);
    hidden_button.Hide();
    show.on_click = [this] {
      ++probe_.clicks;
      // Puts all three inputs in one string: name "alice", a ticked box and item 1 give
      // "alice|on|b". With no item selected the last part is empty, as in "x|off|".
      echo.set_caption(name.text() + "|" + (flag.checked() ? "on" : "off") + "|" + pick.text());
      application().ShowMessage("hello " + name.text());
    };
    // Raises two alerts in a single event to show their order. The second carries markup
    // characters, quotes and a line break, which must all survive the trip through the page.
    Add<Button>("two", "Two").on_click = [this] {
      application().ShowMessage("first");
      application().ShowMessage("second <&> \"quoted\"\n line");
    };
    Add<Button>("slow", "Slow").on_click = [this] { Slow(); };
    Add<Button>("send", "Send").on_click = [this] { application().SendFile(probe_.file_path); };
    // The final `true` has the file removed once the server has opened it; the plain Send button
    // leaves it in place.
    Add<Button>("sendonce", "Send once").on_click = [this] {
      application().SendFile(probe_.file_path, false, {}, {}, true);
    };
    Add<Button>("quit", "Quit").on_click = [this] { application().Terminate("exit"); };
    Add<Button>("next", "Next").on_click = [this] {
      // The handler still calls application() through this page after Release(), so the page has
      // to stay alive until the handler returns.
      Release();
      application().Show(std::make_unique<SecondPage>(application()));
    };
    // The text is recognisable on purpose: a test searches the answer for it and must not find it.
    Add<Button>("fail", "Fail").on_click = [] { throw std::runtime_error("secret internals of the database"); };
    Add<Button>("login", "Login").on_click = [this] { application().RenewSession(); };
  }

  Edit& name;
  Edit& secret;
  CheckBox& flag;
  ComboBox& pick;
  Label& echo;
  Button& show;
  Button& hidden_button;

 private:
  // Waits a moment for another handler of the same probe to start.
  void Slow() {
    // The lock is given up only while wait_for sleeps, and that is when a second handler can get
    // in and raise the count.
    std::unique_lock lock(probe_.mutex);
    ++probe_.running;
    // Recorded before the wait, so the result does not depend on who wakes first. A second handler
    // finds `running` at 2, leaves without sleeping and takes it back to 1; the first then sees 1
    // and waits out its 700 ms, but the 2 is already noted.
    probe_.max_running = std::max(probe_.max_running, probe_.running);
    probe_.changed.notify_all();
    probe_.changed.wait_for(lock, std::chrono::milliseconds(700), [this] { return probe_.running > 1; });
    --probe_.running;
  }

  Probe& probe_;
};

// Runs a fresh server for each test, with the probe and the clock offset shared between the test
// and the server's callbacks. Both callbacks capture `this`, so the server must not outlive the
// fixture's other members.
class ServerTest : public ::testing::Test {
 protected:
  // May be called again for other options, as the idle test does after dropping the server that
  // SetUp() made.
  void Start(std::chrono::milliseconds timeout = std::chrono::minutes(10)) {
    ServerOptions options;
    options.session_timeout = timeout;
    // The sessions' idle time runs on a clock the test moves on.
    options.session_clock = [this] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(shift_ms_.load()); };
    // Called with the application a page is wanted for, and builds a new ProbePage each time; all
    // of those pages report to the one probe_.
    server_ = std::make_unique<TestServer>(options, [this](WebApplication& app) {
      return std::make_unique<ProbePage>(app, probe_);
    });
  }
  void SetUp() override { Start(); }

  // Moves the sessions' clock on by `by`.
  void Pass(std::chrono::milliseconds by) { shift_ms_ += by.count(); }

  Probe probe_;
  // Added to the real steady clock, so session time never stands still and can only be pushed
  // ahead. Atomic because the server reads it from its own threads.
  std::atomic<std::chrono::milliseconds::rep> shift_ms_{0};
  // Declared last so that it is destroyed first: its pages and clock use probe_ and shift_ms_
  // until it has stopped.
  std::unique_ptr<TestServer> server_;
};

TEST_F(ServerTest, FirstVisitGetsARandomHttpOnlySessionCookieNeverShownInThePage) {
  Browser browser(server_->port());
  auto res = browser.Open();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  std::string cookie = res->get_header_value("Set-Cookie");
  EXPECT_THAT(cookie, ::testing::MatchesRegex("wr_sid=[0-9a-f]{64}; Path=/; HttpOnly; SameSite=Lax"));
  std::string id = browser.cookie("wr_sid");
  EXPECT_THAT(browser.page(), Not(HasSubstr(id)));
  // The page holds the session's token, so no cache may keep a copy.
  EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");

  // A Browser keeps its own cookies, so this one arrives as a stranger and has to get a session of
  // its own.
  Browser other(server_->port());
  other.Open();
  EXPECT_NE(other.cookie("wr_sid"), id);
  EXPECT_NE(other.Token(), browser.Token());
  // Known sessions do not get their cookie again.
  auto again = browser.Open();
  EXPECT_FALSE(again->has_header("Set-Cookie"));
}

TEST_F(ServerTest, TabsOfOneBrowserShareTheSessionAndItsPage) {
  Browser tab1(server_->port());
  tab1.Open();
  Browser tab2(server_->port());
  // Tabs of a real browser share one cookie store; copying the cookie gives the second client the
  // same standing.
  tab2.set_cookie("wr_sid", tab1.cookie("wr_sid"));
  tab2.Open();
  EXPECT_EQ(tab2.Token(), tab1.Token());
  // "flag$" marks that the form contained the check box and "flag" that it was ticked; "pick" is
  // an index, so 1 selects "b".
  tab1.Act("show:click", {{"name", "alice"}, {"flag", "1"}, {"flag$", "1"}, {"pick", "1"}});
  tab2.Open();
  EXPECT_EQ(TextOf(tab2.page(), "echo"), "alice|on|b");
  EXPECT_EQ(Attribute(TagWithId(tab2.page(), "name"), "value"), "alice");
}

// The redirect after an event makes the browser fetch the page with a GET. A reload then repeats
// that GET and not the form, so the handler runs once.
TEST_F(ServerTest, EventAnswers303AndAReloadRepeatsNothing) {
  Browser browser(server_->port());
  browser.Open();
  auto res = browser.Post("show:click", {{"name", "bob"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 303);
  EXPECT_EQ(res->get_header_value("Location"), "/");
  browser.Open();
  EXPECT_THAT(browser.alerts(), ElementsAre("hello bob"));
  browser.Open();  // reload
  // Loading the page hands the alerts over, so a second load finds none left.
  EXPECT_TRUE(browser.alerts().empty());
  EXPECT_EQ(probe_.clicks, 1);
}

TEST_F(ServerTest, AlertsKeepTheirOrderAndExactText) {
  Browser browser(server_->port());
  browser.Open();
  EXPECT_THAT(browser.Act("two:click"), ElementsAre("first", "second <&> \"quoted\"\n line"));
  // Inside the script element no text can close it.
  EXPECT_THAT(browser.page(), Not(HasSubstr("<&>")));
}

TEST_F(ServerTest, EventsWithoutTheSessionTokenOrFromAnOldPageDoNothing) {
  Browser browser(server_->port());
  browser.Open();
  struct Case {
    const char* what;
    std::optional<std::string> token;
  } cases[] = {{"wrong token", std::string(64, 'a')}, {"empty token", std::string()}};
  for (const Case& c : cases) {
    auto res = browser.Post("show:click", {{"name", "mallory"}}, c.token);
    ASSERT_TRUE(res) << c.what;
    // A refused event gets the same redirect as one that was taken. Only the click count and the
    // unchanged field below tell them apart.
    EXPECT_EQ(res->status, 303) << c.what;
  }
  // The field values of a refused form are not taken either.
  browser.Open();
  EXPECT_EQ(probe_.clicks, 0);
  EXPECT_EQ(Attribute(TagWithId(browser.page(), "name"), "value"), "");

  // A form of a page the session has left raises nothing on the new page.
  std::string old_page = browser.PageId();
  browser.Act("next:click");
  EXPECT_EQ(TextOf(browser.page(), "title"), "second");
  EXPECT_NE(browser.PageId(), old_page);
}

TEST_F(ServerTest, TextFromTheBrowserIsEscapedEverywhere) {
  Browser browser(server_->port());
  browser.Open();
  // Holds a complete script element and each character that could end an attribute or start an
  // entity.
  const std::string evil = "<script>alert(1)</script>\"'&";
  auto alerts = browser.Act("show:click", {{"name", evil}});
  // The alert must show the text exactly as typed, while the HTML checked below must carry it only
  // in escaped form.
  EXPECT_THAT(alerts, ElementsAre("hello " + evil));
  EXPECT_THAT(browser.page(), Not(HasSubstr("<script>alert(1)")));
  EXPECT_THAT(browser.page(), HasSubstr("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;"));
  // TextOf gives the text as a reader sees it, with the escapes undone. The rest is "off|a"
  // because neither the box nor the combo was sent.
  EXPECT_EQ(TextOf(browser.page(), "echo"), evil + "|off|a");
}

TEST_F(ServerTest, ControlsTakeTheSubmittedValues) {
  Browser browser(server_->port());
  browser.Open();
  // An unticked box sends nothing but its marker; a bad combo index selects nothing.
  browser.Act("show:click", {{"name", "x"}, {"flag$", "1"}, {"pick", "7"}});
  // Index 7 is outside the two items, so nothing is selected and the part after the last bar is
  // empty.
  EXPECT_EQ(TextOf(browser.page(), "echo"), "x|off|");
  browser.Act("show:click", {{"name", "x"}, {"flag$", "1"}, {"flag", "1"}, {"pick", "0"}});
  EXPECT_EQ(TextOf(browser.page(), "echo"), "x|on|a");
  // A password box never sends its text back.
  browser.Act("show:click", {{"secret", "hunter2"}});
  EXPECT_THAT(browser.page(), Not(HasSubstr("hunter2")));
  // Invisible controls are left out of this page.
  EXPECT_FALSE(testing::HasElement(browser.page(), "hiddenbtn"));
}

TEST_F(ServerTest, FormsLargerThan8KilobytesAreTaken) {
  Browser browser(server_->port());
  browser.Open();
  // 20000 characters take the form well past 8192 bytes, httplib's usual limit for URL-encoded
  // bodies.
  std::string big(20000, 'x');
  browser.Act("show:click", {{"name", big}});
  EXPECT_EQ(TextOf(browser.page(), "echo"), big + "|off|a");
}

TEST_F(ServerTest, SendFileAnswersWithTheBytesInlineOrAsAttachmentOnAndroid) {
  // The process id keeps test processes running at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("wr-send-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  probe_.file_path = (dir / "11.xls").string();
  // The length is given because the data contains a zero byte, where a plain C string would stop.
  // 18 covers the 8 leading bytes, the zero, the 0x01, the 7 letters and the literal's own closing
  // zero.
  std::string bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\x01payload", 18);
  // The temporary stream closes at the end of the statement, so the data is in the file before any
  // request asks for it.
  std::ofstream(probe_.file_path, std::ios::binary) << bytes;

  // Both agents ask for the same file; only the word Android in the second turns the answer into
  // an attachment.
  struct Case {
    const char* agent;
    const char* disposition;
  } cases[] = {
      {"Mozilla/5.0 (X11; Linux x86_64) Chrome/120", "inline; filename=\"11.xls\"; filename*=UTF-8''11.xls"},
      {"Mozilla/5.0 (Linux; Android 14; Pixel 8) Chrome/120 Mobile",
       "attachment; filename=\"11.xls\"; filename*=UTF-8''11.xls"},
  };
  for (const Case& c : cases) {
    Browser browser(server_->port(), c.agent);
    browser.Open();
    auto res = browser.Post("send:click");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/x-msexcel");
    EXPECT_EQ(res->get_header_value("Content-Disposition"), c.disposition);
    EXPECT_EQ(res->body, bytes);
    EXPECT_FALSE(browser.cookie("wr_dl").empty());
  }
  EXPECT_TRUE(std::filesystem::exists(probe_.file_path));  // not deleted after sending
  std::filesystem::remove_all(dir);
}

TEST_F(ServerTest, AStreamedFileArrivesByteForByteAndOneToRemoveIsGoneOnceOpened) {
  auto dir = std::filesystem::temp_directory_path() / ("wr-stream-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  probe_.file_path = (dir / "big.xls").string();
  // Larger than any buffer on the way, with every byte value in it.
  std::string bytes(5 * 1024 * 1024 + 17, '\0');
  std::uint32_t state = 12345;
  // A linear congruential generator with a fixed seed, so each run sends the same bytes. The
  // unsigned arithmetic wraps by definition, and the top 8 bits of the state become the next byte.
  for (char& c : bytes) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  std::ofstream(probe_.file_path, std::ios::binary) << bytes;
  // The order matters: the first button leaves the file for the second, which removes it.
  for (const char* button : {"send:click", "sendonce:click"}) {
    SCOPED_TRACE(button);
    Browser browser(server_->port());
    browser.Open();
    auto res = browser.Post(button);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(bytes.size()));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 5 MB each.
    EXPECT_TRUE(res->body == bytes);
  }
  EXPECT_FALSE(std::filesystem::exists(probe_.file_path));
  std::filesystem::remove_all(dir);
}

// Open descriptors of this process on `path`, removed or not.
int DescriptorsOn(const std::string& path) {
  int found = 0;
  // On Linux each entry here is a symbolic link from a descriptor number to the file it has open.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // A descriptor can be closed between the listing and the read. The error then yields an empty
    // target, which is simply not counted.
    std::error_code ignored;
    const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
    // The kernel adds " (deleted)" to the target once the file's name is gone, so a file that is
    // removed but still open is counted too.
    found += target == path || target == path + " (deleted)";
  }
  return found;
}

TEST(ServerFileTest, AnAnswerNotTakenWithinTheWriteDeadlineIsDroppedWithItsFile) {
  // Declared before the server, which refers to it and so has to be destroyed first.
  Probe probe;
  ServerOptions options;
  options.limits.write_timeout = std::chrono::seconds(1);
  TestServer server(options, [&probe](WebApplication& app) { return std::make_unique<ProbePage>(app, probe); });
  auto dir = std::filesystem::temp_directory_path() / ("wr-unread-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  probe.file_path = (dir / "big.xls").string();
  // Far more than the sockets' buffers hold, so the answer waits on the client.
  std::ofstream(probe.file_path, std::ios::binary).flush();
  // Sets the length to 256 MiB without the test writing that much data itself.
  std::filesystem::resize_file(probe.file_path, 256u << 20);

  Browser browser(server.port());
  browser.Open();
  // The form a browser would send, built by hand: the session's token, the page's id and the
  // event, with its colon escaped as %3A.
  const std::string body = "_t=" + browser.Token() + "&_p=" + browser.PageId() + "&_ev=sendonce%3Aclick";
  // A bare socket is needed here because an HTTP client would read the answer and so let the
  // server finish writing.
  RawConnection raw(server.port());
  ASSERT_TRUE(raw.Send("POST /event HTTP/1.1\r\nHost: x\r\nCookie: wr_sid=" + browser.cookie("wr_sid") +
                       "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body));
  // The answer starts, then the client reads nothing more.
  for (int i = 0; i < 500 && std::filesystem::exists(probe.file_path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(std::filesystem::exists(probe.file_path));
  // The name is gone but the unfinished answer still holds the file open. The server runs in this
  // process, so its descriptor shows up here. This has to be looked at before the one-second write
  // limit runs out.
  EXPECT_EQ(DescriptorsOn(probe.file_path), 1);
  // The write limit is one second, so 5 seconds leave ample room for the server to give up and
  // close the file.
  for (int i = 0; i < 500 && DescriptorsOn(probe.file_path) > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(DescriptorsOn(probe.file_path), 0);
  std::filesystem::remove_all(dir);
}

TEST_F(ServerTest, TerminateShowsItsMessageOnceThenANewSessionStarts) {
  Browser browser(server_->port());
  browser.Open();
  std::string id = browser.cookie("wr_sid");
  auto res = browser.Post("quit:click");
  EXPECT_EQ(res->status, 303);
  // The message takes the place of the page on this one load, and the same answer clears the
  // cookie.
  auto shown = browser.Open();
  EXPECT_EQ(TextOf(shown->body, "wr-message"), "exit");
  EXPECT_EQ(browser.cookie("wr_sid"), "");  // cleared
  browser.set_cookie("wr_sid", id);         // an old cookie is worthless now
  browser.Open();
  EXPECT_NE(browser.cookie("wr_sid"), id);
  EXPECT_TRUE(testing::HasElement(browser.page(), "show"));
  // Exactly one: the ended session is gone from the list, and the last visit made a new one.
  EXPECT_EQ(server_->server().sessions().size(), 1u);
}

TEST_F(ServerTest, RenewedSessionGetsANewIdAndTokenAndTheOldIdDies) {
  Browser browser(server_->port());
  browser.Open();
  std::string old_id = browser.cookie("wr_sid");
  std::string old_token = browser.Token();
  // Leaves a trace on the page that must still be there after the renewal.
  browser.Act("show:click", {{"name", "kept"}});
  browser.Act("login:click");
  EXPECT_NE(browser.cookie("wr_sid"), old_id);
  EXPECT_NE(browser.Token(), old_token);
  EXPECT_EQ(TextOf(browser.page(), "echo"), "kept|off|a");  // same session, same page

  Browser attacker(server_->port());
  attacker.set_cookie("wr_sid", old_id);
  attacker.Open();
  EXPECT_NE(attacker.cookie("wr_sid"), old_id);
  // The old id leads to a new session with a fresh page, so none of the renewed session's text
  // shows up.
  EXPECT_EQ(TextOf(attacker.page(), "echo"), "");
}

TEST_F(ServerTest, FailuresAnswer500WithoutTheirDetails) {
  Browser browser(server_->port());
  browser.Open();
  auto res = browser.Post("fail:click");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  // httplib can put an exception's text in this header, so checking the body alone would not be
  // enough.
  EXPECT_FALSE(res->has_header("EXCEPTION_WHAT"));
  EXPECT_THAT(res->body, Not(HasSubstr("secret internals")));
  // The session lives on.
  browser.Open();
  EXPECT_TRUE(testing::HasElement(browser.page(), "show"));
}

TEST_F(ServerTest, EventsOfUnknownSessionsCreateNothing) {
  Browser browser(server_->port());
  // Has the form of a real id but belongs to no session. The browser posts without opening the
  // page first, so nothing else could have made one.
  browser.set_cookie("wr_sid", std::string(64, '0'));
  auto res = browser.Post("show:click");
  EXPECT_EQ(res->status, 303);
  EXPECT_FALSE(res->has_header("Set-Cookie"));
  EXPECT_EQ(server_->server().sessions().size(), 0u);
}

TEST_F(ServerTest, StaticAssetsAndUnknownPaths) {
  httplib::Client client("127.0.0.1", server_->port());
  auto css = client.Get("/static/wr.css");
  EXPECT_EQ(css->status, 200);
  EXPECT_EQ(css->get_header_value("Content-Type"), "text/css; charset=utf-8");
  auto js = client.Get("/static/wr.js");
  EXPECT_EQ(js->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  auto missing = client.Get("/nothing-here");
  EXPECT_EQ(missing->status, 404);
}

TEST_F(ServerTest, OneSessionsRequestsRunOneAtATimeOthersInParallel) {
  Browser first(server_->port());
  first.Open();
  // Sends both requests at once and returns how many handlers overlapped. Each Post returns only
  // with its answer, so both handlers have finished by the time max_running is read.
  auto run_pair = [&](Browser& a, Browser& b) {
    probe_.max_running = 0;
    std::thread other([&] { b.Post("slow:click"); });
    a.Post("slow:click");
    other.join();
    return probe_.max_running;
  };
  Browser same(server_->port());
  same.set_cookie("wr_sid", first.cookie("wr_sid"));
  same.Open();
  // The first handler waits its full 700 ms for company, and the second request is let in only
  // after that.
  EXPECT_EQ(run_pair(first, same), 1);

  Browser stranger(server_->port());
  stranger.Open();
  // Different sessions do not wait for each other, so the second handler arrives during the first
  // one's wait.
  EXPECT_EQ(run_pair(first, stranger), 2);
}

TEST_F(ServerTest, IdleSessionsEndAfterTheTimeOut) {
  // Stops the first server before the next is made; assigning over the pointer alone would have
  // both running for a moment.
  server_.reset();
  Start(std::chrono::milliseconds(1000));
  Browser browser(server_->port());
  browser.Open();
  std::string id = browser.cookie("wr_sid");
  browser.Act("show:click", {{"name", "before"}});
  EXPECT_EQ(TextOf(browser.page(), "echo"), "before|off|a");
  // The clock runs on by itself too: half the time-out leaves room for it.
  Pass(std::chrono::milliseconds(500));
  browser.Open();
  EXPECT_EQ(browser.cookie("wr_sid"), id);  // not idle for long enough yet
  // The visit above counted as use, so idle time starts again from there. 1300 ms is past the 1000
  // ms limit however little real time goes by.
  Pass(std::chrono::milliseconds(1300));
  browser.Open();
  EXPECT_NE(browser.cookie("wr_sid"), id);
  EXPECT_EQ(TextOf(browser.page(), "echo"), "");

  // Without any request the sweeper ends it too, on its next round (every
  // second of real time at the shortest).
  Pass(std::chrono::milliseconds(1300));
  // Measured on the real clock, since the sweeper's rounds run in real time and are not moved on
  // by Pass().
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (server_->server().sessions().size() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(server_->server().sessions().size(), 0u);
}

}  // namespace
}  // namespace web

namespace web {
namespace {

TEST(ServerStartTest, APortInUseFailsWithAMessageNamingIt) {
  Probe probe;
  testing::TestServer running(ServerOptions{}, [&](WebApplication& app) { return std::make_unique<ProbePage>(app, probe); });
  ServerOptions options;
  options.bind_address = "127.0.0.1";
  // The first server has this port for as long as `running` lives, so the clash is certain.
  options.port = running.port();
  Server second(options, [&](WebApplication& app) { return std::make_unique<ProbePage>(app, probe); }, {});
  // Caught by hand because the text matters as well as the type. An exception of another type is
  // not caught here and fails the test.
  try {
    second.Bind();
    FAIL() << "a second server took a port in use";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("Cannot listen on 127.0.0.1:" + std::to_string(running.port())));
  }
}

TEST(ServerStartTest, ContentTypesAndAndroidDetection) {
  EXPECT_EQ(ContentTypeForFile("11.xls"), "application/x-msexcel");
  // The extension is matched without regard to case, and a name without one falls back to the
  // general binary type.
  EXPECT_EQ(ContentTypeForFile("REPORT.XLS"), "application/x-msexcel");
  EXPECT_EQ(ContentTypeForFile("noext"), "application/octet-stream");
  // Lower case on purpose: the word must be found however it is written.
  EXPECT_TRUE(IsAndroid("Mozilla/5.0 (Linux; android 13; SM-S901B)"));
  EXPECT_FALSE(IsAndroid("Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)"));
}

}  // namespace
}  // namespace web
