// The server behind a proxy: the forwarded client address reaches the
// session and its per-address caps only from a trusted peer, the session
// cookie is Secure only when a trusted proxy says the browser used TLS, a
// trusted proxy's connections are not held to the per-address cap, and
// /healthz answers from the health check without making a session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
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

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::Browser;
using testing::RawConnection;
using testing::StatusOf;
using testing::TestServer;
using testing::TextOf;
using namespace std::chrono_literals;

constexpr const char* kClient = "203.0.113.7";

// Shows the client address the session was started for.
class AddressPage : public Page {
 public:
  explicit AddressPage(WebApplication& app) : Page(app, "AddressPage") {
    Add<Label>("ip", app.IP());
    Add<Button>("login", "Login").on_click = [this] { application().RenewSession(); };
    Add<Button>("quit", "Quit").on_click = [this] { application().Terminate("bye"); };
  }
};

class ForwardedTest : public ::testing::Test {
 protected:
  void Start(const std::string& trusted, ServerOptions options = {}) {
    options.trusted_proxies = TrustedProxies::Parse(trusted);
    server_ = std::make_unique<TestServer>(options,
                                           [](WebApplication& app) { return std::make_unique<AddressPage>(app); });
  }
  // A browser whose requests carry a proxy's forwarding headers.
  std::unique_ptr<Browser> Forwarded(const std::string& client, const std::string& proto) {
    auto browser = std::make_unique<Browser>(server_->port());
    browser->set_header("X-Forwarded-For", "6.6.6.6, " + client);
    browser->set_header("X-Forwarded-Proto", proto);
    return browser;
  }
  std::unique_ptr<TestServer> server_;
};

TEST_F(ForwardedTest, ATrustedProxyGivesTheClientAddressAndTheSecureCookie) {
  Start("10.0.0.2, 127.0.0.1");
  auto browser = Forwarded(kClient, "https");
  auto first = browser->Open();
  ASSERT_TRUE(first);
  EXPECT_EQ(TextOf(browser->page(), "ip"), kClient);
  EXPECT_THAT(first->get_header_value("Set-Cookie"), EndsWith("; Secure"));
  // The renewed cookie after a sign-in, and the cleared one at the end.
  auto renewed = browser->Post("login:click");
  ASSERT_TRUE(renewed);
  EXPECT_THAT(renewed->get_header_value("Set-Cookie"), EndsWith("; Secure"));
  browser->Open();  // the page of the renewed session, with its new token
  ASSERT_EQ(browser->Post("quit:click")->status, 303);
  auto ended = browser->Open();
  ASSERT_TRUE(ended);
  EXPECT_THAT(ended->get_header_value("Set-Cookie"), HasSubstr("Max-Age=0"));
  EXPECT_THAT(ended->get_header_value("Set-Cookie"), EndsWith("; Secure"));
}

TEST_F(ForwardedTest, PlainHttpBehindATrustedProxyGetsNoSecureCookie) {
  Start("127.0.0.1");
  auto browser = Forwarded(kClient, "http");
  auto first = browser->Open();
  ASSERT_TRUE(first);
  EXPECT_EQ(TextOf(browser->page(), "ip"), kClient);
  EXPECT_THAT(first->get_header_value("Set-Cookie"), Not(HasSubstr("Secure")));
}

TEST_F(ForwardedTest, AnUntrustedPeersForwardingHeadersAreIgnored) {
  for (const char* trusted : {"", "10.0.0.2,::1"}) {
    Start(trusted);
    auto browser = Forwarded(kClient, "https");
    auto first = browser->Open();
    ASSERT_TRUE(first);
    EXPECT_EQ(TextOf(browser->page(), "ip"), "127.0.0.1") << trusted;
    EXPECT_THAT(first->get_header_value("Set-Cookie"), Not(HasSubstr("Secure"))) << trusted;
    auto renewed = browser->Post("login:click");
    ASSERT_TRUE(renewed);
    EXPECT_THAT(renewed->get_header_value("Set-Cookie"), Not(HasSubstr("Secure"))) << trusted;
  }
}

TEST_F(ForwardedTest, TheAnonymousSessionCapCountsForwardedClientsApart) {
  ServerOptions options;
  options.max_anonymous_sessions_per_address = 2;
  Start("127.0.0.1", options);
  std::vector<std::unique_ptr<Browser>> browsers;
  for (int i = 0; i < 3; ++i) {
    browsers.push_back(Forwarded(kClient, "https"));
    browsers.back()->Open();
  }
  auto other = Forwarded("198.51.100.9", "https");
  other->Open();
  // The third session of one client pushed out that client's first; the
  // other client, behind the same proxy, keeps its own.
  EXPECT_EQ(server_->server().sessions().size(), 3u);
  auto first_again = browsers.front()->Open();
  EXPECT_THAT(first_again->get_header_value("Set-Cookie"), HasSubstr("wr_sid="));
  EXPECT_EQ(other->Open()->get_header_value("Set-Cookie"), "");
}

TEST_F(ForwardedTest, ATrustedProxyIsNotHeldToThePerAddressConnectionCap) {
  ServerOptions options;
  options.limits.max_connections_per_address = 2;
  options.limits.max_connections = 8;
  Start("127.0.0.1", options);
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.1"));
  std::this_thread::sleep_for(100ms);
  Browser through_proxy(server_->port());
  EXPECT_EQ(through_proxy.Open()->status, 200);
  // Another address keeps its cap; the proxy's connections count in the
  // total. Its two are busy (a request under way), so none makes room.
  for (int i = 0; i < 2; ++i) {
    held.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.2"));
    held.back()->Send("GET / HTTP/1.1\r\nHo");
    std::this_thread::sleep_for(100ms);
  }
  RawConnection third(server_->port(), "127.0.0.2");
  EXPECT_EQ(StatusOf(third.ReadAnswer(3s)), 503);
  // Six held: two more from the proxy reach the total of eight.
  held.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.1"));
  held.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.1"));
  std::this_thread::sleep_for(100ms);
  RawConnection over_total(server_->port(), "127.0.0.1");
  EXPECT_EQ(StatusOf(over_total.ReadAnswer(3s)), 503);
}

class HealthTest : public ::testing::Test {
 protected:
  void Start(std::function<bool()> check) {
    ServerOptions options;
    options.health_check = std::move(check);
    server_ = std::make_unique<TestServer>(options,
                                           [](WebApplication& app) { return std::make_unique<AddressPage>(app); });
  }
  httplib::Result Get(const std::string& path = "/healthz") {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_read_timeout(10, 0);
    return client.Get(path);
  }
  std::unique_ptr<TestServer> server_;
};

TEST_F(HealthTest, AnswersFromTheHealthCheckWithoutMakingASession) {
  struct Case {
    const char* name;
    std::function<bool()> check;
    int status;
    const char* body;
  };
  const Case cases[] = {
      {"healthy", [] { return true; }, 200, "ok\n"},
      {"unhealthy", [] { return false; }, 503, "unavailable\n"},
      {"check throws", []() -> bool { throw std::runtime_error("database gone"); }, 503, "unavailable\n"},
      {"no check", nullptr, 200, "ok\n"},
  };
  for (const Case& c : cases) {
    Start(c.check);
    auto result = Get();
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->status, c.status) << c.name;
    EXPECT_EQ(result->body, c.body) << c.name;
    EXPECT_EQ(result->get_header_value("Cache-Control"), "no-store") << c.name;
    EXPECT_FALSE(result->has_header("Set-Cookie")) << c.name;
    EXPECT_EQ(server_->server().sessions().size(), 0u) << c.name;
  }
}

TEST_F(HealthTest, FollowsTheCheckFromRequestToRequest) {
  std::atomic<bool> up{true};
  Start([&] { return up.load(); });
  EXPECT_EQ(Get()->status, 200);
  up = false;
  EXPECT_EQ(Get()->status, 503);
  up = true;
  EXPECT_EQ(Get()->status, 200);
  // Only GET; other paths below it are not it.
  httplib::Client client("127.0.0.1", server_->port());
  EXPECT_EQ(client.Post("/healthz", "", "text/plain")->status, 405);
  EXPECT_EQ(Get("/healthz/x")->status, 404);
}

TEST_F(HealthTest, AWaitingCheckHoldsNoConnectionThread) {
  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  ServerOptions options;
  options.io_threads = 1;
  options.health_check = [&] {
    entered = true;
    // Bounded, so that a failure here cannot hang the test.
    for (int i = 0; i < 500 && !release.load(); ++i) std::this_thread::sleep_for(10ms);
    finished = true;
    return true;
  };
  server_ = std::make_unique<TestServer>(options, [](WebApplication& app) { return std::make_unique<AddressPage>(app); });
  int status = 0;
  std::thread probe([&] { status = Get()->status; });
  while (!entered.load()) std::this_thread::sleep_for(5ms);
  // The only I/O thread still serves while the check waits.
  EXPECT_EQ(Get("/static/wr.css")->status, 200);
  EXPECT_FALSE(finished.load());
  release = true;
  probe.join();
  EXPECT_EQ(status, 200);
}

}  // namespace
}  // namespace web
