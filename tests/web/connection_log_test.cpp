// Connection errors are logged at debug level with the peer's address: a
// client that goes away in the middle of a request, or is cut at a deadline.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/web/raw_connection.h"
#include "tests/web/test_server.h"
#include "web/controls.h"
#include "web/page.h"
#include "web/web_application.h"

namespace web {
namespace {

using ::testing::HasSubstr;
using testing::RawConnection;
using testing::TestServer;
using namespace std::chrono_literals;

class PlainPage : public Page {
 public:
  explicit PlainPage(WebApplication& app) : Page(app, "PlainPage") { Add<Label>("l", "text"); }
};

// The default logger keeps its last lines for the length of a test.
class CapturedLog {
 public:
  CapturedLog() : previous_(spdlog::default_logger()), sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)) {
    auto logger = std::make_shared<spdlog::logger>("captured", sink_);
    logger->set_level(spdlog::level::debug);
    spdlog::set_default_logger(logger);
  }
  ~CapturedLog() { spdlog::set_default_logger(previous_); }

  // The lines kept once one holds `text`, or as they are after `limit`.
  std::string WaitFor(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      std::string now;
      for (const std::string& line : sink_->last_formatted()) now += line;
      if (now.find(text) != std::string::npos || std::chrono::steady_clock::now() > deadline) return now;
      std::this_thread::sleep_for(10ms);
    }
  }

 private:
  std::shared_ptr<spdlog::logger> previous_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

TEST(ConnectionLogTest, ErrorsOfAConnectionAreLoggedWithThePeersAddress) {
  CapturedLog log;
  ServerOptions options;
  options.limits.head_timeout = 300ms;
  TestServer server(options, [](WebApplication& app) { return std::make_unique<PlainPage>(app); });
  struct Case {
    const char* peer;
    std::string sent;
    bool stay;  // keep the connection open: the deadline cuts it
    const char* what;
  } cases[] = {
      {"127.0.0.21", "", false, "waiting for a request"},
      {"127.0.0.22", "GET / HTTP/1.1\r\nHost: x\r\n", true, "reading a request head"},
      {"127.0.0.23", "GET / HTTP/1.1\r\nHost: x\r\n", false, "reading after a refusal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peer);
    {
      RawConnection connection(server.port(), c.peer);
      if (!c.sent.empty()) {
        ASSERT_TRUE(connection.Send(c.sent));
      }
      if (c.stay) connection.ReadUntilClosed(3s);
    }
    const std::string expected = std::string("connection from ") + c.peer + ": " + c.what;
    EXPECT_THAT(log.WaitFor(expected, 3s), HasSubstr(expected));
  }
}

}  // namespace
}  // namespace web
