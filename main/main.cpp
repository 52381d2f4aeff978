// weekly-report: the team's weekly task report server, and the place where
// the layers meet (no layer includes anything from here).
//
// Reads the settings, hands the [locale] overrides to the workbook engine,
// opens the database pool, serves the login and report pages until SIGINT or
// SIGTERM. A start-up failure is logged as "Error: "
// with its message and ends the process with a non-zero code.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/account_setup.h"
#include "app/accounts.h"
#include "app/app_info.h"
#include "app/report_store.h"
#include "app/settings.h"
#include "db/database.h"
#include "db/sqlite_backup.h"
#include "pages/report_columns.h"
#include "pages/report_export.h"
#include "pages/server_controller.h"
#include "xls/model/locale_settings.h"

namespace {

db::DatabaseOptions DatabaseOptionsFrom(const app::Settings& settings) {
  db::DatabaseOptions options;
  options.url = settings.database.url;
  options.password = settings.database.password;
  options.pool_size = settings.database.pool_size;
  options.connect_timeout = std::chrono::seconds(settings.database.connect_timeout_seconds);
  options.read_timeout = std::chrono::seconds(settings.database.read_timeout_seconds);
  options.write_timeout = std::chrono::seconds(settings.database.write_timeout_seconds);
  options.sqlite_busy_timeout = std::chrono::seconds(settings.database.sqlite_busy_timeout_seconds);
  options.lease_timeout = std::chrono::seconds(settings.database.lease_timeout_seconds);
  return options;
}

template <typename T>
void Override(const std::optional<T>& value, T& target) {
  if (value) target = *value;
}

// The settings' [locale] overrides over the process's own locale, for every
// export; without any, the engine keeps reading the locale itself.
void ApplyLocaleOverrides(const app::LocaleSettings& overrides) {
  if (overrides == app::LocaleSettings{}) return;
  xls::model::LocaleSettings locale = xls::model::GetLocaleSettings();
  Override(overrides.currency_string, locale.currency_string);
  Override(overrides.currency_format, locale.currency_format);
  Override(overrides.negative_currency_format, locale.negative_currency_format);
  Override(overrides.currency_decimals, locale.currency_decimals);
  Override(overrides.thousand_separator, locale.thousand_separator);
  Override(overrides.decimal_separator, locale.decimal_separator);
  Override(overrides.date_separator, locale.date_separator);
  Override(overrides.time_separator, locale.time_separator);
  Override(overrides.short_date_format, locale.short_date_format);
  Override(overrides.short_time_format, locale.short_time_format);
  xls::model::SetLocaleSettingsOverride(locale);
}

// `export --out FILE`: the report table as the report page exports it. One
// read of the tasks needs one connection (the walk opens its own) and none
// of the server's start-up work.
int RunExport(const app::Settings& settings) {
  db::DatabaseOptions options = DatabaseOptionsFrom(settings);
  options.pool_size = 1;
  options.server_set_up = false;
  db::Database database(options);
  app::ReportStore store(database);
  std::filesystem::path out = std::filesystem::absolute(settings.command.export_out);
  pages::ExportReport(pages::ReportGridColumns(), store, out.parent_path(), nullptr,
                      settings.exports, out.filename().string());
  spdlog::info("wrote {} task(s) to {}", store.RowCount(), out.string());
  return 0;
}

// `backup --out FILE`: a consistent copy of the SQLite database, also while
// the server runs; a MariaDB address is refused with the way to dump it.
int RunBackup(const app::Settings& settings) {
  std::filesystem::path out = std::filesystem::absolute(settings.command.backup_out);
  db::BackUpSqlite(settings.database.url, out);
  spdlog::info("backed up the database to {}", out.string());
  return 0;
}

// Every connection is a descriptor: take all the system allows this process,
// so that the server's own connection caps are what bound them.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) spdlog::warn("the descriptor limit could not be raised");
  }
}

int Serve(const app::Settings& settings, const sigset_t& stop_signals) {
  RaiseDescriptorLimit();
  db::Database database(DatabaseOptionsFrom(settings));
  app::AccountOptions accounts = app::AccountOptionsFrom(settings.accounts);
  pages::ServerController controller(pages::ServerOptionsFrom(settings), database, accounts, settings.exports,
                                     settings.report);
  web::Server& server = controller.server();
  int port = server.Bind();
  spdlog::info("serving http://{}:{}/", settings.server.bind_address, port);

  // The signals are blocked in every thread; this one takes them.
  std::thread stopper([&] {
    int signal_number = 0;
    if (sigwait(&stop_signals, &signal_number) == 0 && signal_number != SIGUSR1) {
      spdlog::info("signal {} received, stopping", signal_number);
    }
    server.Stop();
  });
  server.Run();
  // Wake the stopper when the server ended on its own.
  pthread_kill(stopper.native_handle(), SIGUSR1);
  stopper.join();
  spdlog::info("stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread exists, so that every thread inherits the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // A browser that goes away mid-answer must not end the process.
  signal(SIGPIPE, SIG_IGN);

  spdlog::set_default_logger(spdlog::stderr_color_mt("weekly-report"));
  app::Settings settings;
  try {
    settings = app::LoadSettings(argc, argv);
    app::ApplyLogLevel(settings.log);
  } catch (const app::SettingsExit& exit) {
    std::fputs(exit.what(), exit.exit_code() == 0 ? stdout : stderr);
    std::fputc('\n', exit.exit_code() == 0 ? stdout : stderr);
    return exit.exit_code();
  }

  try {
    spdlog::info("{} starting", app::AppBanner());
    spdlog::info("settings:\n{}", app::DescribeSettings(settings));
    ApplyLocaleOverrides(settings.locale);
    if (settings.command.name == "export") return RunExport(settings);
    if (settings.command.name == "backup") return RunBackup(settings);
    return Serve(settings, stop_signals);
  } catch (const std::exception& error) {
    spdlog::error("Error: {}", error.what());
    return 1;
  }
}
