// The metrics: the text format of counters and histograms, and GET /metrics
// over loopback: who may scrape it, what it counts, and that it makes no
// session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "tests/web/http_test_client.h"
#include "tests/web/test_server.h"
#include "web/controls.h"
#include "web/metrics.h"
#include "web/page.h"
#include "web/web_application.h"

namespace web {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::TestServer;

// Checks the metrics as text and as an answer of a running server. One test fills a Histogram and
// a MetricsText by hand and compares the whole output. The route tests start a TestServer through
// their fixture, send it requests, scrape /metrics and pick single values out of the body with
// SampleValue. Start must come before Get, since it creates the server whose port Get connects to.
// The page holds no more than a label: it gives GET / something to answer and a session to make.
class PlainPage : public Page {
 public:
  explicit PlainPage(WebApplication& app) : Page(app, "PlainPage") { Add<Label>("hello", "hello"); }
};

// The value of the sample line that starts with `series` ("name{labels}").
double SampleValue(const std::string& text, const std::string& series) {
  // The newline ties the match to the start of a line and the blank to the end of the series, so a
  // longer name or other labels do not match. A series on the very first line of the text is not
  // found.
  std::size_t at = text.find("\n" + series + " ");
  // -1 stands for an absent series, so a check for 0, like the one for logged_in sessions, fails
  // when the line is missing.
  if (at == std::string::npos) return -1;
  return std::stod(text.substr(at + series.size() + 2));
}

TEST(MetricsTextTest, WritesFamiliesSamplesAndCumulativeBuckets) {
  constexpr double kBounds[] = {0.1, 1.0};
  Histogram histogram(kBounds);
  // A value equal to a bound falls into that bound's bucket: 0.05 and 0.1 give 2 for le="0.1", 0.5
  // raises le="1" to 3, and 7.0 is above both bounds, so it first shows in +Inf, which equals the
  // count of 4. The sum is 7.65.
  for (double value : {0.05, 0.1, 0.5, 7.0}) histogram.Observe(value);
  MetricsText out;
  out.Family("weekly_report_things_total", "counter", "Things.");
  out.Sample("weekly_report_things_total", "kind=\"a\"", std::uint64_t{3});
  out.Family("weekly_report_wait_seconds", "histogram", "Waits.");
  out.Samples("weekly_report_wait_seconds", "route=\"page\"", histogram);
  EXPECT_EQ(out.text(),
            "# HELP weekly_report_things_total Things.\n"
            "# TYPE weekly_report_things_total counter\n"
            "weekly_report_things_total{kind=\"a\"} 3\n"
            "# HELP weekly_report_wait_seconds Waits.\n"
            "# TYPE weekly_report_wait_seconds histogram\n"
            "weekly_report_wait_seconds_bucket{route=\"page\",le=\"0.1\"} 2\n"
            "weekly_report_wait_seconds_bucket{route=\"page\",le=\"1\"} 3\n"
            "weekly_report_wait_seconds_bucket{route=\"page\",le=\"+Inf\"} 4\n"
            "weekly_report_wait_seconds_sum{route=\"page\"} 7.65\n"
            "weekly_report_wait_seconds_count{route=\"page\"} 4\n");
}

class MetricsRouteTest : public ::testing::Test {
 protected:
  void Start(bool metrics = true) {
    ServerOptions options;
    options.metrics = metrics;
    // The tests connect from loopback, so trusting it lets a request choose its client address
    // with X-Forwarded-For.
    options.trusted_proxies = TrustedProxies::Parse("127.0.0.1");
    options.more_metrics = [](MetricsText& out) {
      out.Family("weekly_report_extra_total", "counter", "From another layer.");
      out.Sample("weekly_report_extra_total", "", std::uint64_t{7});
    };
    server_ = std::make_unique<TestServer>(options,
                                           [](WebApplication& app) { return std::make_unique<PlainPage>(app); });
  }
  httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) {
    // A new client for each call keeps no cookie, so every GET / made through here starts a
    // session of its own.
    httplib::Client client("127.0.0.1", server_->port());
    client.set_read_timeout(10, 0);
    return client.Get(path, headers);
  }
  std::unique_ptr<TestServer> server_;
};

TEST_F(MetricsRouteTest, CountsRequestsByRouteAndStatusWithoutMakingASession) {
  Start();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Get("/")->status, 200);
  ASSERT_EQ(Get("/nowhere")->status, 404);
  auto result = Get("/metrics");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_THAT(result->get_header_value("Content-Type"), HasSubstr("text/plain; version=0.0.4"));
  EXPECT_FALSE(result->has_header("Set-Cookie"));
  const std::string& text = result->body;
  EXPECT_EQ(SampleValue(text, "weekly_report_http_requests_total{route=\"page\",code=\"200\"}"), 3);
  EXPECT_EQ(SampleValue(text, "weekly_report_http_requests_total{route=\"other\",code=\"404\"}"), 1);
  EXPECT_EQ(SampleValue(text, "weekly_report_http_request_duration_seconds_count{route=\"page\"}"), 3);
  EXPECT_EQ(SampleValue(text, "weekly_report_sessions{state=\"anonymous\"}"), 3);
  EXPECT_EQ(SampleValue(text, "weekly_report_sessions{state=\"logged_in\"}"), 0);
  EXPECT_EQ(SampleValue(text, "weekly_report_extra_total"), 7);
  EXPECT_GT(SampleValue(text, "weekly_report_resident_memory_bytes"), 1e6);
  // A lower bound, because the connection that carries this scrape is itself open.
  EXPECT_GE(SampleValue(text, "weekly_report_connections_open"), 1);
  // Every sample belongs to a family whose name it carries.
  std::regex sample(R"(^(weekly_report_[a-z_]+?)(_bucket|_sum|_count)?(\{[^}]*\})? [-+0-9.eInf]+$)");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("# ", 0) == 0) continue;
    EXPECT_TRUE(std::regex_match(line, sample)) << line;
  }
  // Its own request counts from the next scrape on; still no session.
  EXPECT_EQ(SampleValue(Get("/metrics")->body, "weekly_report_http_requests_total{route=\"metrics\",code=\"200\"}"),
            1);
  // The three sessions are those of the three GET / above; the 404 and both scrapes added none.
  EXPECT_EQ(server_->server().sessions().size(), 3u);
}

TEST_F(MetricsRouteTest, AnswersOnlyTheClientsOfItsSetting) {
  Start();
  struct Case {
    const char* name;
    httplib::Headers headers;
    int status;
  };
  // The peer is a trusted proxy: the forwarded client is the one checked.
  const Case cases[] = {
      {"loopback itself", {}, 200},
      {"forwarded for loopback", {{"X-Forwarded-For", "127.0.0.1"}}, 200},
      {"forwarded for an outside address", {{"X-Forwarded-For", "203.0.113.9"}}, 403},
      {"forwarded for an IPv6 outside address", {{"X-Forwarded-For", "2001:db8::1"}}, 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = Get("/metrics", c.headers);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    // A refusal must not carry samples in its body either.
    if (c.status == 403) EXPECT_THAT(result->body, Not(HasSubstr("weekly_report_")));
  }
  httplib::Client client("127.0.0.1", server_->port());
  EXPECT_EQ(client.Post("/metrics", "", "text/plain")->status, 405);
  EXPECT_EQ(server_->server().sessions().size(), 0u);
}

TEST_F(MetricsRouteTest, OffItIsNotServed) {
  Start(false);
  ASSERT_EQ(Get("/")->status, 200);
  EXPECT_EQ(Get("/metrics")->status, 404);
  // With no route to scrape, the counter is read from the server object: neither the page nor the
  // 404 above was counted.
  EXPECT_EQ(server_->server().metrics().requests.total(), 0u);
}

}  // namespace
}  // namespace web
