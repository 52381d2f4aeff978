// The transport under hostile clients: limits on heads and bodies, deadlines,
// connection caps, and the worker pool's bounds. Each case runs a server with
// small limits on a loopback port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/web/http_test_client.h"
#include "tests/web/raw_connection.h"
#include "tests/web/test_server.h"
#include "web/controls.h"
#include "web/page.h"
#include "web/web_application.h"

namespace web {
namespace {

using ::testing::HasSubstr;
using testing::Browser;
using testing::RawConnection;
using testing::StatusOf;
using testing::TestServer;
using testing::TextOf;
using namespace std::chrono_literals;

// Atomic because the server's threads add to them while the test thread reads them.
struct Counters {
  std::atomic<int> sessions{0};
  std::atomic<int> clicks{0};
};

// A click copies the edit's text to the label, so the label shows which input the server took and
// the click count shows whether the handler ran at all.
class EchoPage : public Page {
 public:
  EchoPage(WebApplication& app, Counters& counters) : Page(app, "EchoPage"), name(Add<Edit>("name")), echo(Add<Label>("echo")) {
    // The handler keeps a reference to the counters, so they must outlive the page.
    Add<Button>("store", "Store").on_click = [this, &counters] {
      ++counters.clicks;
      echo.set_caption(name.text());
    };
  }
  Edit& name;
  Label& echo;
};

class TransportTest : public ::testing::Test {
 protected:
  // The hook counts new sessions rather than page loads, which lets a test show that a refused
  // request never got as far as a session. Call this before port(), which dereferences server_.
  void Start(ServerOptions options) {
    server_ = std::make_unique<TestServer>(
        options, [this](WebApplication& app) { return std::make_unique<EchoPage>(app, counters_); },
        [this](WebApplication&) { ++counters_.sessions; });
  }
  // Low enough for a test to exceed with a few kilobytes or a second's wait, yet roomy enough for
  // an ordinary event. Cases that need other values change the returned copy before the server
  // starts.
  static ServerOptions Small() {
    ServerOptions options;
    options.limits.max_body_bytes = 4096;
    options.limits.max_header_bytes = 2048;
    options.limits.max_header_count = 20;
    options.limits.head_timeout = 1s;
    options.limits.body_timeout = 1s;
    return options;
  }
  int port() const { return server_->port(); }

  // The head of an event POST of `browser`'s session.
  static std::string EventHead(Browser& browser, const std::string& framing) {
    // The framing argument holds whole header lines, each with its own CRLF; the CRLF added after
    // it is the blank line that ends the head. The cookie names the browser's session, so the
    // browser must have opened a page first.
    return "POST /event HTTP/1.1\r\nHost: x\r\nCookie: wr_sid=" + browser.cookie("wr_sid") +
           "\r\nContent-Type: application/x-www-form-urlencoded\r\n" + framing + "\r\n";
  }
  static std::string EventBody(Browser& browser, const std::string& name) {
    // The event is store:click with its colon percent-encoded. The name goes in as it stands, so
    // it must not contain characters that form encoding reserves, such as & or %.
    return "_t=" + browser.Token() + "&_p=" + browser.PageId() + "&_ev=store%3Aclick&name=" + name;
  }

  Counters counters_;
  // Declared after counters_ and therefore destroyed first: the server's thread is joined while
  // the counters its pages refer to still exist.
  std::unique_ptr<TestServer> server_;
};

TEST_F(TransportTest, BodiesOverTheLimitGet413AndStoreNothingChunkedOrNot) {
  Start(Small());
  Browser browser(port());
  browser.Open();
  // The name alone is 10000 bytes against a limit of 4096, so the body is too big whatever the
  // token and page id add.
  std::string big_name(10000, 'x');

  struct Case {
    const char* framing;
    bool chunked;
  };
  for (const Case& c : {Case{"chunked", true}, Case{"declared length", false}}) {
    SCOPED_TRACE(c.framing);
    RawConnection raw(port());
    std::string body = EventBody(browser, big_name);
    if (c.chunked) {
      // No total is declared here, so the excess can only show as the chunks add up; the other
      // case gives its length in the head.
      raw.Send(EventHead(browser, "Transfer-Encoding: chunked\r\n"));
      // The body arrives in small chunks, as a client streaming it would send it.
      for (std::size_t at = 0; at < body.size(); at += 1000) {
        std::string piece = body.substr(at, 1000);
        char size[16];
        // Chunk sizes are hexadecimal: a full piece of 1000 bytes is announced as 3e8.
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        // The server may refuse and hang up before the upload ends, so a failed send only ends the
        // loop; the answer is still read below.
        if (!raw.Send(size + piece + "\r\n")) break;
      }
      raw.Send("0\r\n\r\n");
    } else {
      raw.Send(EventHead(browser, "Content-Length: " + std::to_string(body.size()) + "\r\n"));
      raw.Send(body);
    }
    std::string answer = raw.ReadUntilClosed(5s);
    EXPECT_EQ(StatusOf(answer), 413);
    EXPECT_THAT(answer, HasSubstr("href=\"/\""));
    EXPECT_TRUE(raw.closed());
  }
  EXPECT_EQ(counters_.clicks.load(), 0);
  // The session goes on, and a body within the limit is taken.
  EXPECT_EQ(browser.Act("store:click", {{"name", "small"}}).size(), 0u);
  EXPECT_EQ(TextOf(browser.page(), "echo"), "small");
  // Exactly one click overall: the small body's, with nothing added late by the two refused ones.
  EXPECT_EQ(counters_.clicks.load(), 1);
}

// Each case breaks one limit only. The long header is a line of 4010 bytes against 2048, in a head
// of two fields. The 30 fillers come to just 470 bytes, but with Host they make 31 fields against
// 20.
TEST_F(TransportTest, HeadsOverTheLimitsAreRefusedWith431) {
  Start(Small());
  struct Case {
    const char* what;
    std::string headers;
  };
  std::string many;
  for (int i = 0; i < 30; ++i) many += "X-Filler-" + std::to_string(i) + ": 1\r\n";
  for (const Case& c : {Case{"one long header", "X-Long: " + std::string(4000, 'a') + "\r\n"}, Case{"too many headers", many}}) {
    SCOPED_TRACE(c.what);
    RawConnection raw(port());
    raw.Send("GET / HTTP/1.1\r\nHost: x\r\n" + c.headers + "\r\n");
    std::string answer = raw.ReadUntilClosed(5s);
    EXPECT_EQ(StatusOf(answer), 431);
  }
  // The target is the main page, which would have opened a session had either head been accepted.
  EXPECT_EQ(counters_.sessions.load(), 0);
}

TEST_F(TransportTest, MalformedRequestsGet400) {
  Start(Small());
  RawConnection raw(port());
  // The Host line lacks its colon, so it is no valid header field.
  raw.Send("GET / HTTP/1.1\r\nHost x\r\n\r\n");
  EXPECT_EQ(StatusOf(raw.ReadUntilClosed(5s)), 400);
}

TEST_F(TransportTest, ASlowRequestHeadIsCutAtItsDeadline) {
  Start(Small());  // the head must be in within 1 s
  RawConnection slow(port());
  slow.Send("GET / HTTP/1.1\r\nHo");
  auto started = std::chrono::steady_clock::now();
  // A byte now and then does not extend the deadline.
  for (int i = 0; i < 6 && slow.Send("x"); ++i) std::this_thread::sleep_for(300ms);
  std::string answer = slow.ReadUntilClosed(10s);
  EXPECT_TRUE(slow.closed());
  // An unfinished head gets no error page: the connection just closes.
  EXPECT_EQ(answer, "");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(counters_.sessions.load(), 0);
}

TEST_F(TransportTest, ASlowBodyIsCutAtItsDeadline) {
  Start(Small());
  Browser browser(port());
  browser.Open();
  RawConnection slow(port());
  // The head is complete and carries a valid session, but only 3 of the 500 declared bytes follow,
  // so it is the body's deadline that must end the wait.
  slow.Send(EventHead(browser, "Content-Length: 500\r\n") + "_t=");
  // The deadline closes the connection; nothing of the event runs.
  slow.ReadUntilClosed(10s);
  EXPECT_TRUE(slow.closed());
  EXPECT_EQ(counters_.clicks.load(), 0);
}

TEST_F(TransportTest, IdleAndSlowClientsDoNotDelayOthers) {
  ServerOptions options = Small();
  // Longer than the test should take, so the half-sent heads stay pending instead of being cut and
  // making room.
  options.limits.head_timeout = 30s;
  // With one I/O thread, a blocking read on any of the idle connections would stall the browser
  // too.
  options.io_threads = 1;
  options.worker_threads = 2;
  Start(options);
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 200; ++i) {
    // Spreads the 200 connections over 50 loopback addresses, from .2 to .51, so each holds only
    // four. Half of them send nothing and half stop in the middle of a header name.
    idle.push_back(std::make_unique<RawConnection>(port(), "127.0.0." + std::to_string(2 + i % 50)));
    if (i % 2 == 0) idle.back()->Send("GET / HTTP/1.1\r\nHo");
  }
  Browser browser(port());
  ASSERT_TRUE(browser.Open());
  EXPECT_EQ(browser.Act("store:click", {{"name", "still served"}}).size(), 0u);
  EXPECT_EQ(TextOf(browser.page(), "echo"), "still served");
}

TEST_F(TransportTest, ConnectionsOverTheCapsGet503AtOnce) {
  ServerOptions options = Small();
  options.limits.max_connections_per_address = 3;
  options.limits.max_connections = 6;
  Start(options);
  std::vector<std::unique_ptr<RawConnection>> held;
  // Each busy with a request under way: none can make room.
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<RawConnection>(port(), "127.0.0.2"));
    held.back()->Send("GET / HTTP/1.1\r\nHo");
  }
  std::this_thread::sleep_for(100ms);
  {
    RawConnection fourth(port(), "127.0.0.2");
    std::string answer = fourth.ReadAnswer(3s);  // no request sent: the refusal comes first
    EXPECT_EQ(StatusOf(answer), 503);
    EXPECT_THAT(answer, HasSubstr("服务器繁忙"));
    EXPECT_THAT(answer, HasSubstr("Retry-After: "));
  }
  // Another address still gets in, until the total cap.
  held.push_back(std::make_unique<RawConnection>(port(), "127.0.0.3"));
  held.push_back(std::make_unique<RawConnection>(port(), "127.0.0.3"));
  // The sixth is served, and kept open.
  held.push_back(std::make_unique<RawConnection>(port(), "127.0.0.1"));
  held.back()->Send("GET /static/wr.css HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(StatusOf(held.back()->ReadAnswer(3s)), 200);
  RawConnection over_total(port(), "127.0.0.4");
  EXPECT_EQ(StatusOf(over_total.ReadAnswer(3s)), 503);
  // Places come back when connections close: as soon as the server has seen them go.
  held.clear();
  int status = 0;
  for (int i = 0; i < 50 && status != 200; ++i) {
    RawConnection again(port(), "127.0.0.2");
    again.Send("GET /static/wr.css HTTP/1.1\r\nHost: x\r\n\r\n");
    status = StatusOf(again.ReadAnswer(3s));
    if (status != 200) std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(status, 200);
}

// Many users behind one address: at the address's cap a newcomer closes the
// connection of that address that has been idle longest, and is served.
TEST_F(TransportTest, AtTheAddressCapTheLongestIdleConnectionMakesRoom) {
  ServerOptions options = Small();
  options.limits.max_connections_per_address = 3;
  Start(options);
  const std::string request = "GET /static/wr.css HTTP/1.1\r\nHost: x\r\n\r\n";
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<RawConnection>(port(), "127.0.0.6"));
    ASSERT_TRUE(held.back()->Send(request));
    ASSERT_EQ(StatusOf(held.back()->ReadAnswer(3s)), 200) << i;  // then kept alive, idle
  }
  // The second is busy with a request under way, the first and third idle:
  // the first, idle longest, goes.
  held[1]->Send("GET / HTTP/1.1\r\nHo");
  std::this_thread::sleep_for(100ms);
  RawConnection fourth(port(), "127.0.0.6");
  ASSERT_TRUE(fourth.Send(request));
  EXPECT_EQ(StatusOf(fourth.ReadAnswer(3s)), 200);
  held[0]->ReadUntilClosed(3s);
  EXPECT_TRUE(held[0]->closed());
  // The third, now idle longest, makes room for a fifth.
  RawConnection fifth(port(), "127.0.0.6");
  ASSERT_TRUE(fifth.Send(request));
  EXPECT_EQ(StatusOf(fifth.ReadAnswer(3s)), 200);
  held[2]->ReadUntilClosed(3s);
  EXPECT_TRUE(held[2]->closed());
  // The busy one was kept and finishes its request.
  ASSERT_TRUE(held[1]->Send("st: x\r\n\r\n"));
  EXPECT_EQ(StatusOf(held[1]->ReadAnswer(3s)), 200);
}

TEST_F(TransportTest, KeptAliveConnectionsServeRequestsInOrderAndPipelined) {
  Start(Small());
  RawConnection raw(port());
  raw.Send("GET /static/wr.css HTTP/1.1\r\nHost: x\r\n\r\nGET /nothing HTTP/1.1\r\nHost: x\r\n\r\n");
  // Both requests went out in one write. The read has to end by its timeout, since the server is
  // expected to keep the connection open.
  std::string answers = raw.ReadUntilClosed(1500ms);
  std::size_t second = answers.find("HTTP/1.1 404");
  // The status is taken from the start of the text, so 200 here and a 404 found further on show
  // that the answers kept the order of the requests.
  EXPECT_EQ(StatusOf(answers), 200);
  EXPECT_NE(second, std::string::npos);
  EXPECT_FALSE(raw.closed());
}

TEST_F(TransportTest, ErrorPagesAreChineseWithALinkHome) {
  Start(Small());
  httplib::Client client("127.0.0.1", port());
  auto missing = client.Get("/nothing-here");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_THAT(missing->body, HasSubstr("页面不存在"));
  EXPECT_THAT(missing->body, HasSubstr("<a href=\"/\">返回首页</a>"));
  EXPECT_EQ(missing->get_header_value("X-Content-Type-Options"), "nosniff");
  // The path exists but does not take POST, which is answered differently from an unknown path.
  auto wrong_method = client.Post("/", "x", "text/plain");
  EXPECT_EQ(wrong_method->status, 405);
}

TEST_F(TransportTest, AFullWorkerPoolAnswers503AndRecovers) {
  ServerOptions options = Small();
  options.worker_threads = 1;
  options.max_queued_requests = 1;
  std::atomic<bool> release{false};
  std::atomic<int> entered{0};
  // Built here rather than through Start, because the factory has to block until the test releases
  // it.
  server_ = std::make_unique<TestServer>(
      options,
      [&](WebApplication& app) {
        ++entered;
        while (!release.load()) std::this_thread::sleep_for(5ms);
        return std::make_unique<EchoPage>(app, counters_);
      });
  std::thread first([&] { Browser(port()).Open(); });
  while (entered.load() == 0) std::this_thread::sleep_for(5ms);
  Browser second(port());
  auto busy = second.Open();
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  // Must come before the join: the first browser waits for a page whose factory loops until this
  // flag is set.
  release = true;
  first.join();
  // The first job may still be finishing just after its answer went out: the
  // pool has recovered once a request gets through, within a short bound.
  int status = 0;
  for (int i = 0; i < 100 && status != 200; ++i) {
    auto again = second.Open();
    // A request without any answer counts as status 0 and is retried like a refusal; the pauses
    // add up to 2 s at most.
    status = again ? again->status : 0;
    if (status != 200) std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(status, 200);
}

TEST_F(TransportTest, StopLetsTheRequestUnderWayFinish) {
  std::atomic<bool> entered{false};
  ServerOptions options = Small();
  server_ = std::make_unique<TestServer>(options, [&](WebApplication& app) {
    // Set before the sleep, so the stop below falls within the 500 ms in which the page is still
    // being made.
    entered = true;
    std::this_thread::sleep_for(500ms);
    return std::make_unique<EchoPage>(app, counters_);
  });
  // A plain int is enough: the user thread writes it and the test reads it only after the join.
  int status = 0;
  std::thread user([&] {
    auto result = Browser(port()).Open();
    // Tells a connection dropped without an answer, -1, from one answered with an error status.
    status = result ? result->status : -1;
  });
  while (!entered.load()) std::this_thread::sleep_for(5ms);
  server_.reset();  // stops the server while the page is being made
  user.join();
  EXPECT_EQ(status, 200);
}

}  // namespace
}  // namespace web
