/*
 * Turns the settings into web server options and builds the server around the database, the
 * accounts and the exports. ServerOptionsFrom() maps the settings first; the constructor then adds
 * the hooks that need the controller itself, such as the health check and the extra metrics, and
 * hands everything to the server. Two callbacks serve the sessions: one picks the first page, the
 * other attaches an AppSession. The hooks capture the controller's address, so it must neither
 * move nor go away while the server runs. One export limiter and one export folder are shared by
 * the sessions.
 */
#include "pages/server_controller.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include <filesystem>

#include "app/app_info.h"
#include "db/database.h"
#include "app/app_session.h"
#include "pages/account_resumer.h"
#include "pages/login_page.h"
#include "pages/nav_bar.h"
#include "pages/report_page.h"

namespace pages {
namespace {

// Part of the key's derivation: another text gives another key, so processes that are to accept
// each other's login forms need the same one.
constexpr std::string_view kStartTokenPurpose = "login page token";

// An unset value leaves the server's default in place. The cast checks no range, so a value must
// already fit T.
template <typename T, typename V>
void Set(const std::optional<V>& value, T& target) {
  if (value) target = static_cast<T>(*value);
}

// The settings count whole seconds and the server milliseconds; a value of 5 becomes 5000 ms.
void SetSeconds(const std::optional<int>& value, std::chrono::milliseconds& target) {
  if (value) target = std::chrono::seconds(*value);
}

// A per-address cap left unset keeps the defaults' share of its total, so
// that a smaller total makes it smaller too (never below one).
void SetShare(const std::optional<long long>& value, const std::optional<long long>& total, std::size_t& target,
              std::size_t default_total) {
  if (value) {
    target = static_cast<std::size_t>(*value);
  } else if (total) {
    // The target still holds its default here. With a default cap of 25 out of 100 the share is
    // 0.25: a total of 40 gives 10, while a total of 3 gives 0.75, which is cut to 0 and raised to
    // 1.
    const double share = static_cast<double>(target) / static_cast<double>(default_total);
    target = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(*total) * share));
  }
}

// Unset text keeps the default list. A bad entry ends in a SettingsExit whose message starts with
// the full key, such as "web.trusted_proxies: ", so that the operator can find the setting.
void SetAddresses(const std::optional<std::string>& text, web::TrustedProxies& target, std::string_view key) {
  if (!text) return;
  try {
    target = web::TrustedProxies::Parse(*text);
  } catch (const std::invalid_argument& error) {
    throw app::SettingsExit(2, "web." + std::string(key) + ": " + error.what());
  }
}

// The counters are read one by one while requests go on changing them. Relaxed loads are enough,
// as each value stands alone, but two of them may come from slightly different moments.
void WriteDatabaseMetrics(web::MetricsText& out, const db::DatabaseStatistics& statistics) {
  auto counter = [&](std::string_view name, std::string_view help, const std::atomic<std::uint64_t>& value) {
    out.Family(name, "counter", help);
    out.Sample(name, "", value.load(std::memory_order_relaxed));
  };
  counter("weekly_report_database_leases_total", "Connections leased from the pool.", statistics.leases);
  counter("weekly_report_database_lease_waits_total", "Leases that had to wait for a free connection.",
          statistics.lease_waits);
  counter("weekly_report_database_lease_timeouts_total", "Leases that found no free connection in time.",
          statistics.lease_timeouts);
  counter("weekly_report_database_statement_timeouts_total",
          "Operations the database left unanswered or locked past their time-out.", statistics.statement_timeouts);
  counter("weekly_report_database_retries_total", "Transactions run again after a conflict.", statistics.retries);
  counter("weekly_report_database_node_changes_total", "Connections reopened on another node of the cluster.",
          statistics.node_changes);
}

// The caller checks that a throttle exists; without one neither family is written.
void WriteLoginMetrics(web::MetricsText& out, const app::LoginThrottle& throttle) {
  out.Family("weekly_report_login_failures_total", "counter", "Logins that failed (wrong name or password).");
  out.Sample("weekly_report_login_failures_total", "", throttle.failures());
  out.Family("weekly_report_login_throttled_total", "counter", "Login attempts refused by the failed-login throttle.");
  out.Sample("weekly_report_login_throttled_total", "", throttle.refusals());
}

std::filesystem::path ExportRoot(const app::ExportSettings& exports) {
  return exports.folder.empty() ? app::ExportFolder::DefaultRoot() : std::filesystem::path(exports.folder);
}

// Zero means that the limiter picks its own default, so it cannot be used to turn exports off.
std::size_t ExportsAtOnce(const app::ExportSettings& exports) {
  return exports.max_running == 0 ? app::ExportLimiter::DefaultRunning() : exports.max_running;
}

}  // namespace

web::ServerOptions ServerOptionsFrom(const app::Settings& settings) {
  web::ServerOptions options;
  options.bind_address = settings.server.bind_address;
  options.port = settings.server.port;
  options.session_timeout = std::chrono::seconds(settings.server.session_timeout_seconds);
  options.title = std::string(app::kAppName);
  const app::WebSettings& web = settings.web;
  Set(web.io_threads, options.io_threads);
  Set(web.workers, options.worker_threads);
  Set(web.max_queued_requests, options.max_queued_requests);
  Set(web.session_queue, options.max_session_queue);
  Set(web.backlog, options.listen_backlog);
  // Kept before the next line may overwrite it, as SetShare() needs the default total to work out
  // the default share.
  const std::size_t default_anonymous = options.max_anonymous_sessions;
  Set(web.max_anonymous_sessions, options.max_anonymous_sessions);
  SetShare(web.max_anonymous_sessions_per_address, web.max_anonymous_sessions,
           options.max_anonymous_sessions_per_address, default_anonymous);
  Set(web.max_signed_in_sessions, options.max_signed_in_sessions);
  Set(web.max_sessions_per_account, options.max_sessions_per_account);
  Set(web.max_session_alerts, options.max_session_alerts);
  Set(web.bench_routes, options.bench_routes);
  SetSeconds(web.drain_timeout_seconds, options.drain_timeout);
  web::HttpLimits& limits = options.limits;
  SetSeconds(web.head_timeout_seconds, limits.head_timeout);
  SetSeconds(web.body_timeout_seconds, limits.body_timeout);
  SetSeconds(web.idle_timeout_seconds, limits.idle_timeout);
  SetSeconds(web.write_timeout_seconds, limits.write_timeout);
  Set(web.max_header_bytes, limits.max_header_bytes);
  Set(web.max_header_count, limits.max_header_count);
  // Despite the setting's name this bounds the body alone; the headers have their own limits just
  // above.
  Set(web.max_request_bytes, limits.max_body_bytes);
  // Saved for SetShare() before the total changes, as with the anonymous sessions.
  const std::size_t default_connections = limits.max_connections;
  Set(web.max_connections, limits.max_connections);
  SetShare(web.max_connections_per_address, web.max_connections, limits.max_connections_per_address,
           default_connections);
  Set(web.keep_alive_max, limits.keep_alive_max_requests);
  Set(web.metrics, options.metrics);
  SetAddresses(web.trusted_proxies, options.trusted_proxies, "trusted_proxies");
  SetAddresses(web.metrics_clients, options.metrics_clients, "metrics_clients");
  return options;
}

// The order of the steps matters: the members the hooks use are built first, the hooks are set
// next, and only then are the options moved into the server. Nothing may be added to the options
// after that.
ServerController::ServerController(web::ServerOptions options, const db::Database& database,
                                   app::AccountOptions accounts, const app::ExportSettings& exports,
                                   const app::ReportSettings& report)
    : database_(database),
      accounts_(std::move(accounts)),
      export_folder_(ExportRoot(exports)),
      export_limiter_(ExportsAtOnce(exports), exports.queue, std::chrono::seconds(exports.queue_wait_seconds)),
      find_timeout_(report.find_timeout_ms),
      export_settings_(exports) {
  // Before the first login: accounts of an earlier version get their keys.
  app::PrepareNameKeys(database_);
  options.health_check = [this] { return Healthy(); };
  // Runs whenever the metrics are written, so it reads the counters as they are then. Accounts
  // without a login throttle simply show no login metrics.
  options.more_metrics = [this](web::MetricsText& out) {
    WriteDatabaseMetrics(out, database_.statistics());
    if (accounts_.login_throttle) WriteLoginMetrics(out, *accounts_.login_throttle);
  };
  // The login page's form, shown before any session, is signed with a key
  // every process shares with the device cookies.
  if (options.start_token_key.empty()) {
    // A key already given in the options is kept. Without device cookies a new key is made at this
    // start, which no other process knows.
    options.start_token_key =
        accounts_.device_cookies ? accounts_.device_cookies->DerivedKey(kStartTokenPurpose) : app::DeviceCookies::NewKey();
  }
  // A view reads the page's rows and the change stamp: on SQLite, in this
  // process, without a round trip.
  options.views_wait_on_nothing = [this] { return database_.ReadsWithoutWaiting(); };
  // A token unused for the session time-out has ended, as the session has.
  options.resumer = std::make_shared<AccountResumer>(
      database_, std::chrono::duration_cast<std::chrono::seconds>(options.session_timeout));
  server_ = std::make_unique<web::Server>(
      std::move(options), [](web::WebApplication& application) -> std::unique_ptr<web::Page> {
        // Signed in already: a session brought back by its resume token.
        const app::AppSession* session = application.data<app::AppSession>();
        // Both tests are needed: there may be no AppSession to look at, and one that exists need
        // not be logged in. Either case leads to the login page.
        if (session != nullptr && session->logged_in()) return std::make_unique<ReportPage>(application);
        return std::make_unique<LoginPage>(application);
      },
      [this](web::WebApplication& session) { ServerControllerNewSession(session); });
  // Has to follow the server's creation, since the metrics belong to the server.
  CountExports(server_->metrics().exports);
}

// Members are destroyed in reverse order of declaration, so server_ goes first, while the limiter,
// the folder and the accounts its hooks use still exist.
ServerController::~ServerController() = default;

// The observer keeps a reference to the metrics, so they must be there whenever the limiter
// reports. Running and waiting exports are set to the current number, refusals are added up, and
// each reported workbook adds its size and duration to the distributions.
void ServerController::CountExports(web::ExportMetrics& exports) {
  export_limiter_.set_observer({
      [&exports](std::size_t running, std::size_t waiting) {
        exports.running.Set(static_cast<std::int64_t>(running));
        exports.queued.Set(static_cast<std::int64_t>(waiting));
      },
      [&exports] { exports.refused.Add(); },
      [&exports](std::uint64_t bytes, double seconds) {
        exports.bytes.Observe(static_cast<double>(bytes));
        exports.seconds.Observe(seconds);
      },
  });
}

// The folder is checked first; when it is unusable the database is not asked at all, and the log
// names the folder.
bool ServerController::Healthy() const {
  if (!export_folder_.Usable()) {
    spdlog::warn("health check: the export folder {} cannot be written", export_folder_.root().string());
    return false;
  }
  return DatabaseAnswers();
}

bool ServerController::DatabaseAnswers() const {
  // A failure comes out as an exception, which the server takes as
  // "unavailable".
  return database_.Answers();
}

// The session gets pointers to the controller's own limiter and folder, so the limit on running
// exports counts across all sessions and the controller must outlive them. The AppSession is what
// the first-page callback looks up to tell a signed-in session from a new one.
void ServerController::ServerControllerNewSession(web::WebApplication& session) {
  auto data = std::make_shared<app::AppSession>(database_, accounts_, session.IP());
  data->set_exports(&export_limiter_, &export_folder_);
  data->set_find_timeout(find_timeout_);
  data->set_export_settings(export_settings_);
  session.set_data(std::move(data));
  session.set_stale_event_handler(&NavBar::HandleStaleEvent);
}

}  // namespace pages
