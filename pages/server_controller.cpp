#include "pages/server_controller.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include <filesystem>

#include "app/app_info.h"
#include "db/database.h"
#include "app/app_session.h"
#include "pages/login_page.h"
#include "pages/nav_bar.h"

namespace pages {
namespace {

template <typename T, typename V>
void Set(const std::optional<V>& value, T& target) {
  if (value) target = static_cast<T>(*value);
}

void SetSeconds(const std::optional<int>& value, std::chrono::milliseconds& target) {
  if (value) target = std::chrono::seconds(*value);
}

void SetTrustedProxies(const std::optional<std::string>& text, web::TrustedProxies& target) {
  if (!text) return;
  try {
    target = web::TrustedProxies::Parse(*text);
  } catch (const std::invalid_argument& error) {
    throw app::SettingsExit(2, std::string("web.trusted_proxies: ") + error.what());
  }
}

std::filesystem::path ExportRoot(const app::ExportSettings& exports) {
  return exports.folder.empty() ? app::ExportFolder::DefaultRoot() : std::filesystem::path(exports.folder);
}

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
  Set(web.max_anonymous_sessions, options.max_anonymous_sessions);
  Set(web.max_anonymous_sessions_per_address, options.max_anonymous_sessions_per_address);
  Set(web.bench_routes, options.bench_routes);
  SetSeconds(web.drain_timeout_seconds, options.drain_timeout);
  web::HttpLimits& limits = options.limits;
  SetSeconds(web.head_timeout_seconds, limits.head_timeout);
  SetSeconds(web.body_timeout_seconds, limits.body_timeout);
  SetSeconds(web.idle_timeout_seconds, limits.idle_timeout);
  SetSeconds(web.write_timeout_seconds, limits.write_timeout);
  Set(web.max_header_bytes, limits.max_header_bytes);
  Set(web.max_header_count, limits.max_header_count);
  Set(web.max_request_bytes, limits.max_body_bytes);
  Set(web.max_connections, limits.max_connections);
  Set(web.max_connections_per_address, limits.max_connections_per_address);
  Set(web.keep_alive_max, limits.keep_alive_max_requests);
  SetTrustedProxies(web.trusted_proxies, options.trusted_proxies);
  return options;
}

ServerController::ServerController(web::ServerOptions options, const db::Database& database,
                                   app::AccountOptions accounts, const app::ExportSettings& exports,
                                   const app::ReportSettings& report)
    : database_(database),
      accounts_(std::move(accounts)),
      export_folder_(ExportRoot(exports)),
      export_limiter_(ExportsAtOnce(exports), exports.queue, std::chrono::seconds(exports.queue_wait_seconds)),
      find_timeout_(report.find_timeout_ms) {
  options.health_check = [this] { return Healthy(); };
  server_ = std::make_unique<web::Server>(
      std::move(options), [](web::WebApplication& application) { return std::make_unique<LoginPage>(application); },
      [this](web::WebApplication& session) { ServerControllerNewSession(session); });
}

ServerController::~ServerController() = default;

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

void ServerController::ServerControllerNewSession(web::WebApplication& session) {
  auto data = std::make_shared<app::AppSession>(database_, accounts_, session.IP());
  data->set_exports(&export_limiter_, &export_folder_);
  data->set_find_timeout(find_timeout_);
  session.set_data(std::move(data));
  session.set_stale_event_handler(&NavBar::HandleStaleEvent);
}

}  // namespace pages
