#pragma once
// The server's settings. Each value is taken from, in rising priority: the
// built-in default, the settings file (--config FILE, TOML), the environment
// (WEEKLY_REPORT_*), the command line. Secrets (the database password, the
// initial password of self-registered accounts) are read from the file or the
// environment only, never from the command line, and never logged.
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/password_hash.h"

namespace app {

struct ServerSettings {
  std::string bind_address = "0.0.0.0";
  int port = 86;
  int session_timeout_seconds = 600;  // idle time after which a session ends
};

struct DatabaseSettings {
  // sqlite:PATH, mysql://USER@HOST:PORT/DATABASE or mysql://USER@HOST1:PORT1,HOST2:PORT2/DATABASE
  std::string url = "sqlite:weekly-report.sqlite";
  std::string password;                             // secret
  std::size_t pool_size = 8;
  // Bounds on waiting for the database, in seconds: a hung server or a held
  // lock fails the request instead of holding it.
  int connect_timeout_seconds = 5;      // MySQL: opening a connection
  int read_timeout_seconds = 10;        // MySQL: each wait for the server's answer
  int write_timeout_seconds = 10;       // MySQL: each send to the server
  int sqlite_busy_timeout_seconds = 5;  // SQLite: waiting for another connection's lock
  int lease_timeout_seconds = 5;        // waiting for a free connection of the pool
};

struct AccountSettings {
  // Used by registration when the password box is empty; unset means such a
  // registration fails. Secret; no built-in value.
  std::optional<std::string> initial_password;
  PasswordCost password_cost = PasswordCost::kInteractive;
  // The password hashing pool: threads (0: one per core) and the jobs that
  // may wait for one; a login or registration past that is told to retry.
  // The hashes running at once share a memory budget (four at the
  // interactive cost), so the threads alone never bound it; a job waits at
  // most hash_wait_seconds for its start.
  std::size_t hash_threads = 0;
  std::size_t hash_queue = 16;
  std::size_t hash_memory_mib = 256;
  int hash_wait_seconds = 2;
  // Failed logins per name and per client address: free failures, then a
  // wait from first_delay doubling up to max_delay; failures older than
  // forget_after are forgotten; each table tracks at most max_tracked keys.
  int login_free_attempts = 5;
  // Many users may share one address (an office behind one gateway), so an
  // address has more free failures than a name.
  int login_free_attempts_per_address = 50;
  int login_first_delay_seconds = 1;
  int login_max_delay_seconds = 15 * 60;
  int login_forget_after_seconds = 24 * 3600;
  std::size_t login_max_tracked = 10000;
  // Posts and completions per account: a burst, then a steady rate.
  int action_burst = 20;
  int actions_per_minute = 120;
  // Registrations per client address (an office behind one gateway may
  // register everyone on its first morning) and over all addresses.
  int register_burst_per_address = 300;
  int registers_per_hour_per_address = 60;
  int register_burst = 1000;
  int registers_per_hour = 600;
  // The key that signs device cookies (secret, 64 hex digits); unset: the
  // key in device_key_file (made there the first time), or without a file a
  // key of this process (its cookies end with it).
  std::optional<std::string> device_key;
  std::string device_key_file;
  int device_cookie_days = 180;
};

struct LogSettings {
  std::string level = "info";  // trace, debug, info, warn, error, critical, off
};

// Overrides of the process's locale format settings used by the workbook
// export; unset fields keep the locale's own value.
struct LocaleSettings {
  std::optional<std::string> currency_string;
  std::optional<int> currency_format;           // 0..3
  std::optional<int> negative_currency_format;  // 0..15
  std::optional<int> currency_decimals;
  std::optional<std::string> thousand_separator;
  std::optional<std::string> decimal_separator;
  std::optional<std::string> date_separator;
  std::optional<std::string> time_separator;
  std::optional<std::string> short_date_format;
  std::optional<std::string> short_time_format;

  bool operator==(const LocaleSettings&) const = default;
};

// The web layer's limits and tuning ([web]); unset fields keep the web
// server's own defaults.
struct WebSettings {
  std::optional<long long> io_threads;
  std::optional<long long> workers;  // page handler threads ("threads" is the older name)
  std::optional<long long> max_queued_requests;
  std::optional<long long> session_queue;
  std::optional<long long> backlog;
  std::optional<int> head_timeout_seconds;
  std::optional<int> body_timeout_seconds;
  std::optional<int> idle_timeout_seconds;
  std::optional<int> write_timeout_seconds;
  std::optional<int> drain_timeout_seconds;
  std::optional<long long> max_header_bytes;
  std::optional<long long> max_header_count;
  std::optional<long long> max_request_bytes;
  std::optional<long long> max_connections;
  std::optional<long long> max_connections_per_address;
  std::optional<long long> keep_alive_max;
  std::optional<long long> max_anonymous_sessions;
  std::optional<long long> max_anonymous_sessions_per_address;
  std::optional<long long> max_signed_in_sessions;
  std::optional<long long> max_sessions_per_account;
  std::optional<long long> max_session_alerts;
  std::optional<bool> bench_routes;
  std::optional<std::string> trusted_proxies;  // checked where the server's options are made
  std::optional<bool> metrics;
  std::optional<std::string> metrics_clients;  // checked where the server's options are made
};

// The report export ([export]).
struct ExportSettings {
  std::size_t max_running = 0;  // exports at once; 0: half the processors, at least 1
  std::size_t queue = 4;        // exports that may wait for a turn; past it, "busy" at once
  int queue_wait_seconds = 5;   // how long one waits before it is told "busy"
  std::string folder;           // where workbooks are written; empty: weekly-report-exports in TMPDIR
  // Columns fitted to their contents; off, the file is as before the fit.
  bool fit_columns = true;
  // The shared strings an export keeps in memory; past it they spill to a
  // file in its folder.
  std::size_t string_buffer_kib = 4096;
};

// The report page ([report]).
struct ReportSettings {
  int find_timeout_ms = 2000;  // how long the grid's find may search; past it the user is told to type more
};

// What the program is asked to do: serve (the default) or a subcommand.
struct CommandSettings {
  std::string name = "serve";  // "serve", "export" or "backup"
  std::string export_out;      // export --out FILE.xls
  std::string backup_out;      // backup --out FILE
};

struct Settings {
  ServerSettings server;
  DatabaseSettings database;
  AccountSettings accounts;
  LogSettings log;
  LocaleSettings locale;
  WebSettings web;
  ExportSettings exports;
  ReportSettings report;
  CommandSettings command;
  std::optional<std::string> config_file;  // the file the settings were read from
};

// Raised by LoadSettings when the program should stop at once: --help or
// --version (exit code 0, what() is the text for stdout) or a bad setting (exit
// code 2, what() is the message for stderr).
class SettingsExit : public std::runtime_error {
 public:
  SettingsExit(int exit_code, const std::string& text) : std::runtime_error(text), exit_code_(exit_code) {}
  int exit_code() const { return exit_code_; }

 private:
  int exit_code_;
};

// Reads an environment variable; returns nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
EnvironmentLookup ProcessEnvironment();

// Parses the command line (argv[0] is the program), the settings file it
// names and the environment. Options may stand before or after the
// subcommand. Every setting, with its key, environment variable and flag, is
// a line of the settings table (setting_table.h). Throws SettingsExit.
Settings LoadSettings(int argc, char** argv);
Settings LoadSettings(const std::vector<std::string>& args, const EnvironmentLookup& environment);

// The settings as a TOML-like text with every secret masked, for the log.
std::string DescribeSettings(const Settings& settings);

// Sets spdlog's level from the settings; throws SettingsExit for an unknown name.
void ApplyLogLevel(const LogSettings& log);

}  // namespace app
