#include "pages/server_controller.h"

#include <chrono>
#include <stdexcept>
#include <string>

#include "app/app_info.h"
#include "app/app_session.h"
#include "pages/login_page.h"
#include "pages/nav_bar.h"

namespace pages {
namespace {

int WebSetting(const app::Settings& settings, const std::string& key, int fallback) {
  auto it = settings.web.find(key);
  if (it == settings.web.end()) return fallback;
  try {
    std::size_t used = 0;
    int value = std::stoi(it->second, &used);
    if (used == it->second.size() && value > 0) return value;
  } catch (const std::exception&) {
  }
  throw app::SettingsExit(2, "web." + key + " must be a positive whole number");
}

}  // namespace

web::ServerOptions ServerOptionsFrom(const app::Settings& settings) {
  web::ServerOptions options;
  options.bind_address = settings.server.bind_address;
  options.port = settings.server.port;
  options.session_timeout = std::chrono::seconds(settings.server.session_timeout_seconds);
  options.title = std::string(app::kAppName);
  options.thread_pool_size = WebSetting(settings, "threads", options.thread_pool_size);
  options.keep_alive_max_count = static_cast<std::size_t>(
      WebSetting(settings, "keep_alive_max", static_cast<int>(options.keep_alive_max_count)));
  options.listen_backlog = WebSetting(settings, "backlog", options.listen_backlog);
  options.max_request_body = static_cast<std::size_t>(
      WebSetting(settings, "max_request_bytes", static_cast<int>(options.max_request_body)));
  return options;
}

ServerController::ServerController(web::ServerOptions options, const db::Database& database,
                                   app::AccountOptions accounts)
    : database_(database), accounts_(std::move(accounts)) {
  server_ = std::make_unique<web::Server>(
      std::move(options), [](web::WebApplication& application) { return std::make_unique<LoginPage>(application); },
      [this](web::WebApplication& session) { ServerControllerNewSession(session); });
}

ServerController::~ServerController() = default;

void ServerController::ServerControllerNewSession(web::WebApplication& session) {
  session.set_data(std::make_shared<app::AppSession>(database_, accounts_, session.IP()));
  session.set_stale_event_handler(&NavBar::HandleStaleEvent);
}

}  // namespace pages
