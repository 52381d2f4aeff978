#include "pages/server_controller.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include <soci/soci.h>

#include "app/app_info.h"
#include "db/database.h"
#include "app/app_session.h"
#include "pages/login_page.h"
#include "pages/nav_bar.h"

namespace pages {
namespace {

using Seconds = std::chrono::seconds;

// A whole number of the [web] section, from 1 to `high`.
std::optional<long long> WebNumber(const app::Settings& settings, const std::string& key, long long high) {
  auto it = settings.web.find(key);
  if (it == settings.web.end()) return std::nullopt;
  try {
    std::size_t used = 0;
    long long value = std::stoll(it->second, &used);
    if (used == it->second.size() && value >= 1 && value <= high) return value;
  } catch (const std::exception&) {
  }
  throw app::SettingsExit(2, "web." + key + " must be a whole number from 1 to " + std::to_string(high));
}

template <typename T>
void SetCount(const app::Settings& settings, const std::string& key, long long high, T& target) {
  if (auto value = WebNumber(settings, key, high)) target = static_cast<T>(*value);
}

void SetSeconds(const app::Settings& settings, const std::string& key, std::chrono::milliseconds& target) {
  if (auto value = WebNumber(settings, key, 24 * 3600)) target = Seconds(*value);
}

void SetFlag(const app::Settings& settings, const std::string& key, bool& target) {
  auto it = settings.web.find(key);
  if (it == settings.web.end()) return;
  if (it->second != "true" && it->second != "false") throw app::SettingsExit(2, "web." + key + " must be true or false");
  target = it->second == "true";
}

// Every key of [web]; a key not listed is a mistake in the settings file.
constexpr const char* kWebKeys[] = {
    "io_threads",      "workers",          "threads",          "max_queued_requests", "session_queue",
    "backlog",         "head_timeout",     "body_timeout",     "idle_timeout",        "write_timeout",
    "max_header_bytes", "max_header_count", "max_request_bytes", "max_connections",    "max_connections_per_address",
    "keep_alive_max",  "max_anonymous_sessions", "max_anonymous_sessions_per_address", "drain_timeout",
    "bench_routes",    "trusted_proxies"};

void SetTrustedProxies(const app::Settings& settings, web::TrustedProxies& target) {
  auto it = settings.web.find("trusted_proxies");
  if (it == settings.web.end()) return;
  try {
    target = web::TrustedProxies::Parse(it->second);
  } catch (const std::invalid_argument& error) {
    throw app::SettingsExit(2, std::string("web.trusted_proxies: ") + error.what());
  }
}

void CheckWebKeys(const app::Settings& settings) {
  for (const auto& [key, value] : settings.web) {
    if (std::find(std::begin(kWebKeys), std::end(kWebKeys), key) == std::end(kWebKeys)) {
      throw app::SettingsExit(2, "web." + key + ": unknown setting");
    }
  }
}

}  // namespace

web::ServerOptions ServerOptionsFrom(const app::Settings& settings) {
  CheckWebKeys(settings);
  web::ServerOptions options;
  options.bind_address = settings.server.bind_address;
  options.port = settings.server.port;
  options.session_timeout = std::chrono::seconds(settings.server.session_timeout_seconds);
  options.title = std::string(app::kAppName);
  constexpr long long kMany = 1'000'000;
  SetCount(settings, "io_threads", 64, options.io_threads);
  // "threads" is the older name of the worker count.
  SetCount(settings, "threads", 1024, options.worker_threads);
  SetCount(settings, "workers", 1024, options.worker_threads);
  SetCount(settings, "max_queued_requests", kMany, options.max_queued_requests);
  SetCount(settings, "session_queue", 1024, options.max_session_queue);
  SetCount(settings, "backlog", 65535, options.listen_backlog);
  web::HttpLimits& limits = options.limits;
  SetSeconds(settings, "head_timeout", limits.head_timeout);
  SetSeconds(settings, "body_timeout", limits.body_timeout);
  SetSeconds(settings, "idle_timeout", limits.idle_timeout);
  SetSeconds(settings, "write_timeout", limits.write_timeout);
  SetSeconds(settings, "drain_timeout", options.drain_timeout);
  SetCount(settings, "max_header_bytes", 1 << 20, limits.max_header_bytes);
  SetCount(settings, "max_header_count", 10000, limits.max_header_count);
  SetCount(settings, "max_request_bytes", 1LL << 30, limits.max_body_bytes);
  SetCount(settings, "max_connections", kMany, limits.max_connections);
  SetCount(settings, "max_connections_per_address", kMany, limits.max_connections_per_address);
  SetCount(settings, "keep_alive_max", kMany, limits.keep_alive_max_requests);
  SetCount(settings, "max_anonymous_sessions", kMany, options.max_anonymous_sessions);
  SetCount(settings, "max_anonymous_sessions_per_address", kMany, options.max_anonymous_sessions_per_address);
  SetFlag(settings, "bench_routes", options.bench_routes);
  SetTrustedProxies(settings, options.trusted_proxies);
  return options;
}

ServerController::ServerController(web::ServerOptions options, const db::Database& database,
                                   app::AccountOptions accounts)
    : database_(database), accounts_(std::move(accounts)) {
  options.health_check = [this] { return DatabaseAnswers(); };
  server_ = std::make_unique<web::Server>(
      std::move(options), [](web::WebApplication& application) { return std::make_unique<LoginPage>(application); },
      [this](web::WebApplication& session) { ServerControllerNewSession(session); });
}

ServerController::~ServerController() = default;

bool ServerController::DatabaseAnswers() const {
  // The pool's lease and the driver's timeouts bound the wait; a failure
  // comes out as an exception, which the server takes as "unavailable".
  int one = 0;
  database_.Run([&](soci::session& sql) { sql << "SELECT 1", soci::into(one); });
  return one == 1;
}

void ServerController::ServerControllerNewSession(web::WebApplication& session) {
  session.set_data(std::make_shared<app::AppSession>(database_, accounts_, session.IP()));
  session.set_stale_event_handler(&NavBar::HandleStaleEvent);
}

}  // namespace pages
