// The transport at the edges of HTTP/1.1 and under an unlucky network:
// HEAD, HTTP/1.0, 100-continue, trailers and chunk extensions, clients that
// never read, a stop during a long answer. Each case runs a server with small
// limits on a loopback port.
#include <fcntl.h>
#include <sys/resource.h>

#include <gmock/gmock.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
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
using ::testing::Not;
using testing::Browser;
using testing::RawConnection;
using testing::StatusOf;
using testing::TestServer;
using testing::TextOf;
using namespace std::chrono_literals;

class StorePage : public Page {
 public:
  StorePage(WebApplication& app, std::atomic<int>& clicks, std::size_t filler)
      : Page(app, "StorePage"), name(Add<Edit>("name")), echo(Add<Label>("echo")) {
    Add<Label>("filler").set_caption(std::string(filler, 'f'));
    Add<Button>("store", "Store").on_click = [this, &clicks] {
      ++clicks;
      echo.set_caption(name.text());
    };
  }
  Edit& name;
  Label& echo;
};

class TransportEdgeTest : public ::testing::Test {
 protected:
  void Start(ServerOptions options, std::size_t filler = 0) {
    server_ = std::make_unique<TestServer>(
        options, [this, filler](WebApplication& app) { return std::make_unique<StorePage>(app, clicks_, filler); });
  }
  static ServerOptions Small() {
    ServerOptions options;
    options.limits.max_body_bytes = 4096;
    options.limits.max_header_bytes = 2048;
    options.limits.max_header_count = 20;
    options.limits.head_timeout = 2s;
    options.limits.body_timeout = 2s;
    return options;
  }
  int port() const { return server_->port(); }

  static std::string EventHead(Browser& browser, const std::string& framing) {
    return "POST /event HTTP/1.1\r\nHost: x\r\nCookie: wr_sid=" + browser.cookie("wr_sid") +
           "\r\nContent-Type: application/x-www-form-urlencoded\r\n" + framing + "\r\n";
  }
  static std::string EventBody(Browser& browser, const std::string& name) {
    return "_t=" + browser.Token() + "&_p=" + browser.PageId() + "&_ev=store%3Aclick&name=" + name;
  }

  std::atomic<int> clicks_{0};
  std::unique_ptr<TestServer> server_;
};

// The bytes that follow the head of the first answer in `answers`.
std::string AfterFirstHead(const std::string& answers) {
  std::size_t end = answers.find("\r\n\r\n");
  return end == std::string::npos ? std::string{} : answers.substr(end + 4);
}

TEST_F(TransportEdgeTest, AnswersToHeadCarryNoBodySoTheNextAnswerIsIntact) {
  Start(Small());
  for (const char* target : {"/static/wr.css", "/", "/nothing"}) {
    SCOPED_TRACE(target);
    RawConnection raw(port());
    raw.Send(std::string("HEAD ") + target + " HTTP/1.1\r\nHost: x\r\n\r\nGET /nothing HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string answers = raw.ReadUntilClosed(1500ms);
    EXPECT_THAT(answers, HasSubstr("Content-Length: "));
    EXPECT_EQ(StatusOf(AfterFirstHead(answers)), 404);
    EXPECT_FALSE(raw.closed());
  }
}

TEST_F(TransportEdgeTest, Http10ClosesUnlessItAsksToKeepAlive) {
  Start(Small());
  struct Case {
    const char* request;
    bool kept;
  };
  for (const Case& c : {Case{"GET /static/wr.css HTTP/1.0\r\n\r\n", false},
                        Case{"GET /static/wr.css HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true}}) {
    SCOPED_TRACE(c.request);
    RawConnection raw(port());
    raw.Send(c.request);
    std::string answer = raw.ReadUntilClosed(1500ms);
    EXPECT_EQ(StatusOf(answer), 200);
    EXPECT_EQ(raw.closed(), !c.kept);
    // An HTTP/1.0 client keeps the connection only when the answer says so.
    if (c.kept) {
      EXPECT_THAT(answer, HasSubstr("Connection: keep-alive\r\n"));
    }
  }
}

TEST_F(TransportEdgeTest, PipelinedEventsWithBodiesAreTakenInOrder) {
  Start(Small());
  Browser browser(port());
  browser.Open();
  RawConnection raw(port());
  std::string first = EventBody(browser, "one");
  std::string pipeline = EventHead(browser, "Content-Length: " + std::to_string(first.size()) + "\r\n") + first +
                         "GET /static/wr.css HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc" +
                         "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n";
  raw.Send(pipeline);
  std::string answers = raw.ReadUntilClosed(1500ms);
  std::size_t see_other = answers.find("HTTP/1.1 303");
  std::size_t ok = answers.find("HTTP/1.1 200");
  std::size_t missing = answers.find("HTTP/1.1 404");
  EXPECT_EQ(see_other, 0u);
  EXPECT_LT(see_other, ok);
  EXPECT_LT(ok, missing);
  EXPECT_NE(missing, std::string::npos);
  EXPECT_EQ(clicks_.load(), 1);
}

TEST_F(TransportEdgeTest, ExpectContinueIsAnsweredAndOverTheLimitRefusedFirst) {
  Start(Small());
  Browser browser(port());
  browser.Open();
  {
    RawConnection raw(port());
    std::string body = EventBody(browser, "continued");
    raw.Send(EventHead(browser, "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"));
    EXPECT_EQ(raw.ReadAnswer(2s), "HTTP/1.1 100 Continue\r\n\r\n");
    raw.Send(body);
    EXPECT_EQ(StatusOf(raw.ReadAnswer(2s)), 303);
  }
  {
    RawConnection raw(port());
    raw.Send(EventHead(browser, "Expect: 100-continue\r\nContent-Length: 100000\r\n"));
    std::string answer = raw.ReadUntilClosed(3s);
    EXPECT_EQ(StatusOf(answer), 413);
    EXPECT_THAT(answer, Not(HasSubstr("100 Continue")));
  }
  EXPECT_EQ(clicks_.load(), 1);
}

TEST_F(TransportEdgeTest, ChunkExtensionsAndSmallTrailersAreTaken) {
  Start(Small());
  Browser browser(port());
  browser.Open();
  RawConnection raw(port());
  std::string body = EventBody(browser, "chunked");
  char size[16];
  std::snprintf(size, sizeof size, "%zx", body.size());
  raw.Send(EventHead(browser, "Transfer-Encoding: chunked\r\n") + size + ";name=value\r\n" + body +
           "\r\n0\r\nX-Checksum: 1\r\n\r\n");
  EXPECT_EQ(StatusOf(raw.ReadAnswer(2s)), 303);
  EXPECT_EQ(clicks_.load(), 1);
}

// Trailers and chunk extensions are read outside the header limits: without a
// bound of their own, one request could fill the server's memory, and
// trailers join the header fields past their count.
TEST_F(TransportEdgeTest, EndlessTrailersOrChunkExtensionsAreRefused) {
  Start(Small());
  Browser browser(port());
  browser.Open();
  std::string line = "X-Trailer: " + std::string(1000, 't') + "\r\n";
  std::string trailers;
  for (int i = 0; i < 1000; ++i) trailers += line;
  std::string many_small;
  for (int i = 0; i < 30; ++i) many_small += "X-T-" + std::to_string(i) + ": 1\r\n";
  std::string body = EventBody(browser, "never");
  char size[16];
  std::snprintf(size, sizeof size, "%zx", body.size());
  struct Case {
    const char* what;
    std::string chunks;
  };
  for (const Case& c : {Case{"trailers", std::string(size) + "\r\n" + body + "\r\n0\r\n" + trailers + "\r\n"},
                        Case{"many small trailers", std::string(size) + "\r\n" + body + "\r\n0\r\n" + many_small + "\r\n"},
                        Case{"extension", std::string(size) + ";x=" + std::string(1000000, 'e') + "\r\n" + body +
                                              "\r\n0\r\n\r\n"}}) {
    SCOPED_TRACE(c.what);
    RawConnection raw(port());
    raw.Send(EventHead(browser, "Transfer-Encoding: chunked\r\n"));
    raw.Send(c.chunks);
    int status = StatusOf(raw.ReadUntilClosed(5s));
    EXPECT_TRUE(status == 400 || status == 431) << status;
  }
  EXPECT_EQ(clicks_.load(), 0);
}

TEST_F(TransportEdgeTest, AClientThatNeverReadsIsCutAtTheWriteDeadline) {
  ServerOptions options = Small();
  options.limits.write_timeout = 1s;
  options.limits.keep_alive_max_requests = 100000;
  options.limits.max_connections_per_address = 1;
  Start(options);
  {
    RawConnection greedy(port(), "127.0.0.5");
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "GET /static/wr.css HTTP/1.1\r\nHost: x\r\n\r\n";
    // The requests fit in the socket buffers; their answers pile up unread.
    ASSERT_TRUE(greedy.Send(many));
    std::this_thread::sleep_for(3s);
    // Its place is free again: the next connection from that address is served.
    RawConnection next(port(), "127.0.0.5");
    next.Send("GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(StatusOf(next.ReadAnswer(3s)), 404);
  }
}

TEST_F(TransportEdgeTest, StopLetsAnAnswerBeingWrittenFinish) {
  Start(Small(), 16 << 20);  // a page of 16 MB: more than the socket buffers hold
  RawConnection raw(port());
  raw.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  std::this_thread::sleep_for(500ms);  // the answer is made and waits for the client
  std::thread stopper([&] { server_.reset(); });
  std::string answer = raw.ReadAnswer(10s);
  stopper.join();
  ASSERT_EQ(StatusOf(answer), 200);
  std::size_t length_at = answer.find("Content-Length: ");
  ASSERT_NE(length_at, std::string::npos);
  EXPECT_EQ(AfterFirstHead(answer).size(), std::stoul(answer.substr(length_at + 16)));
}

// Out of descriptors, accept fails at once for as long as the connection
// waits in the backlog: the listener must not spin on it, and must take the
// connection once descriptors are back.
TEST_F(TransportEdgeTest, AcceptOutOfDescriptorsBacksOffAndRecovers) {
  // The default logger may only be swapped while no server thread logs: the
  // capturing one goes in before the server starts and out after it ends.
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(100000);
  struct LoggerSwap {
    std::unique_ptr<TestServer>& server;
    std::shared_ptr<spdlog::logger> previous = spdlog::default_logger();
    ~LoggerSwap() {
      server.reset();
      spdlog::set_default_logger(previous);
    }
  } swap{server_};
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("edge", sink));
  Start(Small());
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(client, 0);
  rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(client + 1);
  ::setrlimit(RLIMIT_NOFILE, &tight);
  std::vector<int> fillers;  // the free numbers below the limit
  for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(static_cast<std::uint16_t>(port()));
  ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
  int connected = ::connect(client, reinterpret_cast<sockaddr*>(&remote), sizeof remote);
  std::this_thread::sleep_for(500ms);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  for (int fd : fillers) ::close(fd);
  std::size_t failures = 0;
  for (const std::string& line : sink->last_formatted()) failures += line.find("accepting a connection failed") != std::string::npos;
  ASSERT_EQ(connected, 0);
  EXPECT_GE(failures, 1u);
  EXPECT_LT(failures, 100u);  // a spinning listener fails many thousand times
  std::string request = "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  pollfd wait{client, POLLIN, 0};
  ASSERT_EQ(::poll(&wait, 1, 3000), 1);
  char answer[16] = {};
  EXPECT_GT(::recv(client, answer, sizeof answer - 1, 0), 0);
  EXPECT_EQ(StatusOf(answer), 404);
  ::close(client);
}

}  // namespace
}  // namespace web
