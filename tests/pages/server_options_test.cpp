// The [web] settings reach the web server's options; unset ones keep its
// defaults.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "app/settings.h"
#include "pages/server_controller.h"

namespace {

using std::chrono::seconds;

// Feeds app::Settings objects to pages::ServerOptionsFrom and compares the web::ServerOptions that
// come back, without starting a server. One test leaves the settings untouched, one fills them in,
// and one varies only the two totals from which per-address caps are derived. No state passes
// between the tests, since each builds its own settings.
TEST(ServerOptionsFromTest, UnsetWebSettingsKeepTheServersDefaults) {
  app::Settings settings;
  const web::ServerOptions options = pages::ServerOptionsFrom(settings);
  const web::ServerOptions defaults;
  EXPECT_EQ(options.port, 86);
  EXPECT_EQ(options.session_timeout, seconds(600));
  EXPECT_EQ(options.title, "MyApp");
  // The comparison is with a default-constructed web::ServerOptions, not with numbers, so a
  // changed server default needs no edit here. The port, timeout and title above are pinned as
  // literals and do.
  EXPECT_EQ(options.io_threads, defaults.io_threads);
  EXPECT_EQ(options.worker_threads, defaults.worker_threads);
  EXPECT_EQ(options.limits.head_timeout, defaults.limits.head_timeout);
  EXPECT_EQ(options.limits.max_body_bytes, defaults.limits.max_body_bytes);
  EXPECT_EQ(options.bench_routes, defaults.bench_routes);
}

TEST(ServerOptionsFromTest, EveryWebSettingReachesItsOption) {
  app::Settings settings;
  settings.server.port = 8086;
  settings.server.bind_address = "127.0.0.1";
  settings.server.session_timeout_seconds = 30;
  app::WebSettings& web = settings.web;
  web.io_threads = 3;
  web.workers = 5;
  web.max_queued_requests = 101;
  web.session_queue = 4;
  web.backlog = 64;
  // The timeouts are five different numbers, 6 to 9 and 11, so a setting wired to a neighbour's
  // option fails below. Plain second counts must also arrive as chrono durations.
  web.head_timeout_seconds = 6;
  web.body_timeout_seconds = 7;
  web.idle_timeout_seconds = 8;
  web.write_timeout_seconds = 9;
  web.drain_timeout_seconds = 11;
  web.max_header_bytes = 4096;
  web.max_header_count = 20;
  // This limit changes name on the way: it arrives as limits.max_body_bytes.
  web.max_request_bytes = 65536;
  web.max_connections = 50;
  web.max_connections_per_address = 5;
  web.keep_alive_max = 12;
  web.max_anonymous_sessions = 70;
  web.max_anonymous_sessions_per_address = 7;
  web.max_signed_in_sessions = 90;
  web.max_sessions_per_account = 3;
  web.max_session_alerts = 4;
  web.bench_routes = true;
  const web::ServerOptions options = pages::ServerOptionsFrom(settings);
  EXPECT_EQ(options.port, 8086);
  EXPECT_EQ(options.bind_address, "127.0.0.1");
  EXPECT_EQ(options.session_timeout, seconds(30));
  EXPECT_EQ(options.io_threads, 3u);
  EXPECT_EQ(options.worker_threads, 5u);
  EXPECT_EQ(options.max_queued_requests, 101u);
  EXPECT_EQ(options.max_session_queue, 4u);
  EXPECT_EQ(options.listen_backlog, 64);
  EXPECT_EQ(options.limits.head_timeout, seconds(6));
  EXPECT_EQ(options.limits.body_timeout, seconds(7));
  EXPECT_EQ(options.limits.idle_timeout, seconds(8));
  EXPECT_EQ(options.limits.write_timeout, seconds(9));
  EXPECT_EQ(options.drain_timeout, seconds(11));
  EXPECT_EQ(options.limits.max_header_bytes, 4096u);
  EXPECT_EQ(options.limits.max_header_count, 20u);
  EXPECT_EQ(options.limits.max_body_bytes, 65536u);
  EXPECT_EQ(options.limits.max_connections, 50u);
  EXPECT_EQ(options.limits.max_connections_per_address, 5u);
  EXPECT_EQ(options.limits.keep_alive_max_requests, 12u);
  EXPECT_EQ(options.max_anonymous_sessions, 70u);
  EXPECT_EQ(options.max_anonymous_sessions_per_address, 7u);
  EXPECT_EQ(options.max_signed_in_sessions, 90u);
  EXPECT_EQ(options.max_sessions_per_account, 3u);
  EXPECT_EQ(options.max_session_alerts, 4u);
  EXPECT_TRUE(options.bench_routes);
}

// A per-address cap left unset is the defaults' share of its total: a
// quarter of the connections, a fifth of the anonymous sessions.
TEST(ServerOptionsFromTest, AnUnsetPerAddressCapIsAShareOfItsTotal) {
  struct Case {
    std::optional<long long> total;
    std::size_t connections;
    std::size_t anonymous;
  };
  // An unset total gives 2500 and 2000, which are a quarter and a fifth of 10000. With 1000 the
  // caps are 250 and 200. With 3 both shares would round down to 0, so the expected 1 shows that
  // such a cap is raised to one.
  for (const Case& c : {Case{std::nullopt, 2500, 2000}, Case{1000, 250, 200}, Case{3, 1, 1}}) {
    // An unset total is printed as -1 in the trace.
    SCOPED_TRACE(c.total ? *c.total : -1);
    app::Settings settings;
    settings.web.max_connections = c.total;
    settings.web.max_anonymous_sessions = c.total;
    const web::ServerOptions options = pages::ServerOptionsFrom(settings);
    EXPECT_EQ(options.limits.max_connections_per_address, c.connections);
    EXPECT_EQ(options.max_anonymous_sessions_per_address, c.anonymous);
  }
}

}  // namespace
