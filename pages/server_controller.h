#pragma once
// The server controller: the web server of this application, with the login
// page as the page every session starts with and an AppSession created for
// every new session.
#include <chrono>
#include <memory>

#include "app/accounts.h"
#include "app/export_folder.h"
#include "app/export_limiter.h"
#include "app/settings.h"
#include "web/server.h"

namespace db {
class Database;
}

namespace pages {

// The web server's options from the application's settings: port, address,
// idle time-out, and the [web] section's limits, tuning and trusted proxies
// (checked when the settings were loaded, but for the proxy list, whose bad
// entries throw app::SettingsExit here; unset ones keep the server's defaults).
web::ServerOptions ServerOptionsFrom(const app::Settings& settings);

class ServerController {
 public:
  // `database` must outlive the controller. Creates the export folder when
  // it is missing and sweeps its leftovers; throws app::ExportFolderError,
  // naming the folder, when it cannot be written.
  ServerController(web::ServerOptions options, const db::Database& database, app::AccountOptions accounts,
                   const app::ExportSettings& exports = {}, const app::ReportSettings& report = {});
  ~ServerController();

  web::Server& server() { return *server_; }
  app::ExportLimiter& export_limiter() { return export_limiter_; }
  const app::ExportFolder& export_folder() const { return export_folder_; }

 private:
  // The health check of GET /healthz: a trivial query through the pool,
  // and a file written in the export folder.
  bool Healthy() const;
  // The limiter's turns, refusals and workbooks go into the server's metrics.
  void CountExports(web::ExportMetrics& exports);
  bool DatabaseAnswers() const;
  // Creates the session's AppSession; that runs no query (the report
  // store opens when the report page first needs it).
  void ServerControllerNewSession(web::WebApplication& session);

  const db::Database& database_;
  app::AccountOptions accounts_;
  app::ExportFolder export_folder_;
  app::ExportLimiter export_limiter_;
  std::chrono::milliseconds find_timeout_;
  app::ExportSettings export_settings_;  // how every session's exports are written
  std::unique_ptr<web::Server> server_;
};

}  // namespace pages
