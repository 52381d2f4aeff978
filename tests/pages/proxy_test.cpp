// The application behind a proxy: the login log, the failed-login throttle
// and /healthz see the client the trusted proxy forwards for, and nothing
// that an untrusted peer claims.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/pages/pages_fixture.h"
#include "web/trusted_proxies.h"

namespace pages {
namespace {

using ::testing::Contains;
using testing::Browser;

constexpr const char* kTooManyFailures = "登录失败次数过多，请稍后再试";

class ProxyTest : public testing::PagesTest {
 protected:
  // A browser behind the proxy, as `client`; it also claims an address of its own.
  std::unique_ptr<Browser> From(const std::string& client) {
    auto browser = std::make_unique<Browser>(port_);
    browser->set_header("X-Forwarded-For", "6.6.6.6, " + client);
    browser->set_header("X-Forwarded-Proto", "https");
    browser->Open();
    return browser;
  }
  // Registers and logs in `user`; the login-log address of that login.
  std::string LoggedAddress(Browser& browser, const std::string& user) {
    browser.Act("btnreg:click", {{"edt1", user}, {"edt2", "pw"}});
    browser.Act("btn1:click", {{"edt1", user}, {"edt2", "pw"}});
    EXPECT_TRUE(web::testing::HasElement(browser.page(), "grid1")) << "login of " << user << " failed";
    return QueryOne<std::string>("SELECT ip FROM xs_loginlog WHERE uname = '" + user + "'");
  }
};

class TrustedProxyTest : public ProxyTest {
 protected:
  void AdjustServerOptions(web::ServerOptions& options) override {
    options.trusted_proxies = web::TrustedProxies::Parse("127.0.0.1,::1");
  }
};

class UntrustedPeerTest : public ProxyTest {
 protected:
  void AdjustServerOptions(web::ServerOptions& options) override {
    options.trusted_proxies = web::TrustedProxies::Parse("10.0.0.2");
  }
};

TEST_F(TrustedProxyTest, TheLoginLogHasTheForwardedClient) {
  auto browser = From("203.0.113.7");
  EXPECT_EQ(LoggedAddress(*browser, "alice"), "203.0.113.7");
}

TEST_F(UntrustedPeerTest, TheLoginLogHasThePeersOwnAddress) {
  auto browser = From("203.0.113.7");
  EXPECT_EQ(LoggedAddress(*browser, "alice"), "127.0.0.1");
}

TEST_F(TrustedProxyTest, FailedLoginsAreCountedPerForwardedClient) {
  // Another name each time: only the address can tie the failures together.
  auto guesser = From("203.0.113.7");
  for (int i = 0; i < 8; ++i) guesser->Act("btn1:click", {{"edt1", "nobody" + std::to_string(i)}, {"edt2", "x"}});
  EXPECT_THAT(guesser->alerts(), Contains(kTooManyFailures));
  // Another client behind the same proxy is not held back.
  auto user = From("198.51.100.9");
  EXPECT_EQ(LoggedAddress(*user, "bob"), "198.51.100.9");
}

TEST_F(TrustedProxyTest, HealthzAnswersWhileTheDatabaseDoes) {
  httplib::Client client("127.0.0.1", port_);
  auto result = client.Get("/healthz");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, "ok\n");
  EXPECT_EQ(controller_->server().sessions().size(), 0u);
}

TEST_F(TrustedProxyTest, MetricsGoToLoopbackOnlyAndCountTheDatabaseAndTheLogins) {
  httplib::Client client("127.0.0.1", port_);
  ASSERT_EQ(client.Get("/healthz")->status, 200);
  auto result = client.Get("/metrics");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  for (const char* family : {"weekly_report_database_leases_total", "weekly_report_database_lease_timeouts_total",
                             "weekly_report_database_node_changes_total", "weekly_report_login_failures_total",
                             "weekly_report_login_throttled_total"}) {
    EXPECT_NE(result->body.find(std::string("\n") + family + " "), std::string::npos) << family;
  }
  // The forwarded client is the one checked.
  EXPECT_EQ(client.Get("/metrics", {{"X-Forwarded-For", "203.0.113.20"}})->status, 403);
  EXPECT_EQ(controller_->server().sessions().size(), 0u);
}

TEST(TrustedProxiesSettingTest, MetricsSettingsComeFromTheWebSection) {
  app::Settings settings;
  web::ServerOptions defaults = ServerOptionsFrom(settings);
  EXPECT_TRUE(defaults.metrics);
  EXPECT_TRUE(defaults.metrics_clients.Contains("127.0.0.1"));
  EXPECT_TRUE(defaults.metrics_clients.Contains("::1"));
  settings.web.metrics = false;
  settings.web.metrics_clients = "10.0.0.9";
  web::ServerOptions options = ServerOptionsFrom(settings);
  EXPECT_FALSE(options.metrics);
  EXPECT_TRUE(options.metrics_clients.Contains("10.0.0.9"));
  EXPECT_FALSE(options.metrics_clients.Contains("127.0.0.1"));
  settings.web.metrics_clients = "prometheus.example";
  try {
    ServerOptionsFrom(settings);
    ADD_FAILURE() << "a host name was taken as an address";
  } catch (const app::SettingsExit& error) {
    EXPECT_STREQ(error.what(), "web.metrics_clients: \"prometheus.example\" is not an IP address");
  }
}

TEST(TrustedProxiesSettingTest, ComesFromTheWebSectionAndRefusesNonAddresses) {
  app::Settings settings;
  EXPECT_TRUE(ServerOptionsFrom(settings).trusted_proxies.empty());
  settings.web.trusted_proxies = "127.0.0.1, ::1";
  web::ServerOptions options = ServerOptionsFrom(settings);
  EXPECT_TRUE(options.trusted_proxies.Contains("127.0.0.1"));
  EXPECT_TRUE(options.trusted_proxies.Contains("::1"));
  EXPECT_FALSE(options.trusted_proxies.Contains("10.0.0.2"));
  settings.web.trusted_proxies = "127.0.0.1, proxy.example";
  try {
    ServerOptionsFrom(settings);
    ADD_FAILURE() << "a host name was taken as an address";
  } catch (const app::SettingsExit& error) {
    EXPECT_EQ(error.exit_code(), 2);
    EXPECT_STREQ(error.what(), "web.trusted_proxies: \"proxy.example\" is not an IP address");
  }
}

}  // namespace
}  // namespace pages

namespace pages {
namespace {

// The owner of a name whose browser logged in before is not locked out by
// a stranger failing on the name from many addresses; a browser without
// that cookie, or with a forged, expired or another account's one, is.
TEST_F(TrustedProxyTest, AnAttackerFailingOnTheNameDoesNotLockOutTheOwnersBrowser) {
  auto owner = From("203.0.113.10");
  LoggedAddress(*owner, "alice");
  const std::string device = owner->cookie("wr_dev");
  ASSERT_FALSE(device.empty()) << "no device cookie after a login";
  auto bob = From("203.0.113.11");
  LoggedAddress(*bob, "bob");
  const std::string bobs_device = bob->cookie("wr_dev");
  for (int i = 0; i < 10; ++i) {
    auto attacker = From("198.51.100." + std::to_string(i));
    attacker->Act("btn1:click", {{"edt1", "alice"}, {"edt2", "guess"}});
  }
  struct Case {
    const char* what;
    std::string cookie;
    bool logs_in;
  };
  std::string forged = device;
  forged.back() = forged.back() == '0' ? '1' : '0';
  for (const Case& c : {Case{"no cookie", "", false}, Case{"forged", forged, false},
                        Case{"another account's", bobs_device, false}, Case{"the owner's", device, true}}) {
    SCOPED_TRACE(c.what);
    auto browser = From("203.0.113.20");
    if (!c.cookie.empty()) browser->set_cookie("wr_dev", c.cookie);
    std::vector<std::string> alerts = browser->Act("btn1:click", {{"edt1", "alice"}, {"edt2", "pw"}});
    EXPECT_EQ(web::testing::HasElement(browser->page(), "grid1"), c.logs_in);
    if (!c.logs_in) EXPECT_THAT(alerts, Contains(kTooManyFailures));
  }
}

}  // namespace
}  // namespace pages
