/*
 * Defines the settings as rows of a compile-time table, together with the checks that single rows
 * need. SettingTable lends the rows to the loader, which reads a value from the file, the
 * environment or a flag, tests integers against the row's range and then calls the row's store;
 * store runs the row's check, if it has one, before it writes the member of Settings. The row's
 * show goes the other way and turns the member back into text. The checks share no state and
 * refuse a value by throwing std::invalid_argument, which the loader turns into its own error.
 */
#include "app/setting_table.h"

#include <array>
#include <string>

#include "app/log_levels.h"
#include "db/database_error.h"
#include "db/database_url.h"

namespace app {
namespace {

// Runs as the kCheck of the bind row, so Field calls it before the address is assigned and a
// refused value leaves the member as it was. The value holds a std::string because Field derives
// the row's kind from the member's type, and both FromText and SettingsFile::Value deliver a
// std::string for kText. On a row of another kind std::get would throw std::bad_variant_access,
// which the loader's Store does not catch.
void CheckBind(const SettingValue& value) {
  if (std::get<std::string>(value).empty()) throw std::invalid_argument("the bind address must not be empty");
}

// Parses the address only to learn whether it can be parsed: the result is dropped, and Assign
// then stores the original text. An address that does not parse is thus refused while the settings
// are loaded. Code that needs the parts has to parse the stored text again, as ShowDatabaseUrl
// does.
void CheckDatabaseUrl(const SettingValue& value) {
  try {
    db::ParseDatabaseUrl(std::get<std::string>(value));
  } catch (const db::DatabaseError& error) {
    // Store in the loader catches std::invalid_argument, the type SettingBinding asks of a store
    // function. Translating the error here lets a bad address end as SettingsExit like other
    // refused values, and the loader needs no knowledge of the database's error type. Store adds
    // no setting name, so this message is all that is reported.
    throw std::invalid_argument(error.what());
  }
}

// The address as logs may show it, whatever was stored.
std::string ShowDatabaseUrl(const std::string& url) {
  // Parses again because Settings keeps the address as plain text, and that text may be the
  // built-in default or may have been put there without CheckDatabaseUrl. This function is the
  // kShow of the url row, so Field calls it in place of the general Show, which would return the
  // stored text unchanged.
  try {
    // The text shown is made from the parsed address and not from the raw one, so
    // DescribeDatabaseUrl decides what a log gets to contain.
    return db::DescribeDatabaseUrl(db::ParseDatabaseUrl(url));
  } catch (const db::DatabaseError&) {
    // DescribeSettings has to yield its text even for an address that does not parse, so the error
    // ends here. The placeholder repeats neither the stored text nor the error's message, since
    // either might carry parts of the address that do not belong in a log. Because it is a value
    // and not an empty optional, DescribeSettings prints "url=(invalid)" and not "url=(default)".
    return "(invalid)";
  }
}

// Refuses an unknown level while the settings are loaded, so that ApplyLogLevel can later find the
// name in kLogLevels. The two must agree on the names: a level accepted here but missing there
// would fail only in ApplyLogLevel, after loading has succeeded. The default level does not pass
// through here, because only values given by a source are stored.
void CheckLogLevel(const SettingValue& value) {
  // A reference into the variant, valid for the whole call because the caller owns the value; the
  // text is copied only when the message is built.
  const std::string& level = std::get<std::string>(value);
  if (!IsLogLevel(level)) {
    // The names in brackets are written out and not built from kLogLevels, so a new level has to
    // be added here as well as in the help text of the log row and in the level array of
    // ApplyLogLevel. The refused text stands in quotes, so that stray blanks in it can be seen.
    throw std::invalid_argument("unknown log level \"" + level + "\" (trace, debug, info, warn, error, critical, off)");
  }
}

// Upper bounds of the longer timeouts are written with this and kDay, in seconds, the unit of the
// rows marked kSeconds. One hour is the limit for the database waits, the export's queue wait and
// the first login delay: --database-read-timeout 3600 is taken and 3601 is refused, as Store
// includes both ends of a range. Where the lower bound is 0, as for sqlite_busy_timeout and
// queue_wait, zero is stored like other numbers and does not mean unset.
constexpr long long kHour = 3600;
// 24 * 3600 = 86,400. The product is a long long, the type of SettingRange's bounds, so the braces
// in the table take it without narrowing. The largest multiple in use, 30 * kDay for
// login_forget_after, is 2,592,000 and fits a 32-bit int with room to spare. The web timeouts stop
// at one day, session_timeout and login_max_delay at seven, which is 604,800.
constexpr long long kDay = 24 * kHour;
// A shared ceiling for settings that count things. The ranges are what makes the casts in Assign
// lossless, since Store tests them first: the upper bounds in the table reach 1LL << 30, that is
// 1,073,741,824, below the 2,147,483,647 a 32-bit int can hold, and no lower bound is negative, so
// a std::size_t cannot wrap. A new integer row needs bounds that fit its member's type in the same
// way; left as {}, its range would be 0 to 0 and refuse every number but 0.
constexpr long long kMany = 1'000'000;

using S = Settings;
using Db = DatabaseSettings;
using Acc = AccountSettings;
using Loc = LocaleSettings;
using Web = WebSettings;
using Exp = ExportSettings;
using Rep = ReportSettings;

// One line per setting. Secrets have no flag.
constexpr std::array kTable = {
    SettingDescriptor{"server", "port", "WEEKLY_REPORT_PORT", "--port", {1, 65535}, Field<&S::server, &ServerSettings::port>(), "TCP port of the HTTP listener (default 86)", kPlain, "the port"},
    SettingDescriptor{"server", "bind", "WEEKLY_REPORT_BIND", "--bind", {}, Field<&S::server, &ServerSettings::bind_address, CheckBind>(), "Address to listen on (default 0.0.0.0)"},
    SettingDescriptor{"server", "session_timeout", "WEEKLY_REPORT_SESSION_TIMEOUT", "--session-timeout", {1, 7 * kDay}, Field<&S::server, &ServerSettings::session_timeout_seconds>(), "Seconds without a request after which a session ends (default 600)", kSeconds, "the session timeout"},

    SettingDescriptor{"database", "url", "WEEKLY_REPORT_DB_URL", "--db-url", {}, Field<&S::database, &Db::url, CheckDatabaseUrl, ShowDatabaseUrl>(), "Database: sqlite:PATH (default sqlite:weekly-report.sqlite), mysql://USER@HOST:PORT/DATABASE, or mysql://USER@HOST1:PORT1,HOST2:PORT2,.../DATABASE for the nodes of a cluster, tried in order"},
    SettingDescriptor{"database", "password", "WEEKLY_REPORT_DB_PASSWORD", "", {}, Field<&S::database, &Db::password>(), "Password of the MySQL user", kSecret},
    SettingDescriptor{"database", "pool_size", "WEEKLY_REPORT_POOL_SIZE", "--pool-size", {1, 1000}, Field<&S::database, &Db::pool_size>(), "Database connections shared by all sessions (default 8)", kPlain, "the pool size"},
    // 0 would mean "wait for ever" to the MySQL driver; SQLite's 0 means "do not wait".
    SettingDescriptor{"database", "connect_timeout", "WEEKLY_REPORT_DATABASE_CONNECT_TIMEOUT", "--database-connect-timeout", {1, kHour}, Field<&S::database, &Db::connect_timeout_seconds>(), "MySQL: seconds to open a connection (default 5)", kSeconds},
    SettingDescriptor{"database", "read_timeout", "WEEKLY_REPORT_DATABASE_READ_TIMEOUT", "--database-read-timeout", {1, kHour}, Field<&S::database, &Db::read_timeout_seconds>(), "MySQL: seconds to wait for each answer (default 10)", kSeconds},
    SettingDescriptor{"database", "write_timeout", "WEEKLY_REPORT_DATABASE_WRITE_TIMEOUT", "--database-write-timeout", {1, kHour}, Field<&S::database, &Db::write_timeout_seconds>(), "MySQL: seconds for each send (default 10)", kSeconds},
    SettingDescriptor{"database", "sqlite_busy_timeout", "WEEKLY_REPORT_DATABASE_SQLITE_BUSY_TIMEOUT", "--database-sqlite-busy-timeout", {0, kHour}, Field<&S::database, &Db::sqlite_busy_timeout_seconds>(), "SQLite: seconds to wait for another connection's lock (default 5)", kSeconds},
    SettingDescriptor{"database", "lease_timeout", "WEEKLY_REPORT_DATABASE_LEASE_TIMEOUT", "--database-lease-timeout", {1, kHour}, Field<&S::database, &Db::lease_timeout_seconds>(), "Seconds to wait for a free connection of the pool (default 5)", kSeconds},

    SettingDescriptor{"accounts", "initial_password", "WEEKLY_REPORT_INITIAL_PASSWORD", "", {}, Field<&S::accounts, &Acc::initial_password>(), "Password of accounts registered with an empty password box (none: such a registration fails)", kSecret},
    SettingDescriptor{"accounts", "password_cost", "WEEKLY_REPORT_PASSWORD_COST", "--password-cost", {}, Field<&S::accounts, &Acc::password_cost>(), "Work factor of new password hashes: min, interactive (default), moderate, sensitive"},
    SettingDescriptor{"accounts", "hash_memory_mib", "WEEKLY_REPORT_ACCOUNTS_HASH_MEMORY_MIB", "--accounts-hash-memory-mib", {1, 1 << 20}, Field<&S::accounts, &Acc::hash_memory_mib>(), "MiB the password hashes running at once may use together; one larger hash runs alone (default 256)"},
    SettingDescriptor{"accounts", "hash_wait", "WEEKLY_REPORT_ACCOUNTS_HASH_WAIT", "--accounts-hash-wait", {1, 60}, Field<&S::accounts, &Acc::hash_wait_seconds>(), "Seconds a login may wait for its password hash to start before it is told the server is busy (default 2)", kSeconds},
    SettingDescriptor{"accounts", "hash_threads", "WEEKLY_REPORT_ACCOUNTS_HASH_THREADS", "--accounts-hash-threads", {0, 256}, Field<&S::accounts, &Acc::hash_threads>(), "Password hashing threads (default 0: one per core)"},
    SettingDescriptor{"accounts", "hash_queue", "WEEKLY_REPORT_ACCOUNTS_HASH_QUEUE", "--accounts-hash-queue", {1, 10000}, Field<&S::accounts, &Acc::hash_queue>(), "Logins that may wait for a hashing thread (default 16)"},
    SettingDescriptor{"accounts", "login_free_attempts", "WEEKLY_REPORT_ACCOUNTS_LOGIN_FREE_ATTEMPTS", "--accounts-login-free-attempts", {1, 1000}, Field<&S::accounts, &Acc::login_free_attempts>(), "Failed logins of a name before waits begin (default 5)"},
    SettingDescriptor{"accounts", "login_free_attempts_per_address", "WEEKLY_REPORT_ACCOUNTS_LOGIN_FREE_ATTEMPTS_PER_ADDRESS", "--accounts-login-free-attempts-per-address", {1, 100000}, Field<&S::accounts, &Acc::login_free_attempts_per_address>(), "Failed logins of a client address before waits begin; many users may share one (default 50)"},
    SettingDescriptor{"accounts", "login_first_delay", "WEEKLY_REPORT_ACCOUNTS_LOGIN_FIRST_DELAY", "--accounts-login-first-delay", {1, kHour}, Field<&S::accounts, &Acc::login_first_delay_seconds>(), "First wait after the free failures, in seconds (default 1)", kSeconds},
    SettingDescriptor{"accounts", "login_max_delay", "WEEKLY_REPORT_ACCOUNTS_LOGIN_MAX_DELAY", "--accounts-login-max-delay", {1, 7 * kDay}, Field<&S::accounts, &Acc::login_max_delay_seconds>(), "Longest wait, in seconds (default 900)", kSeconds},
    SettingDescriptor{"accounts", "login_forget_after", "WEEKLY_REPORT_ACCOUNTS_LOGIN_FORGET_AFTER", "--accounts-login-forget-after", {1, 30 * kDay}, Field<&S::accounts, &Acc::login_forget_after_seconds>(), "Seconds after which a failure is forgotten (default 86400)", kSeconds},
    SettingDescriptor{"accounts", "login_max_tracked", "WEEKLY_REPORT_ACCOUNTS_LOGIN_MAX_TRACKED", "--accounts-login-max-tracked", {1, 10'000'000}, Field<&S::accounts, &Acc::login_max_tracked>(), "Names and addresses each failure table tracks (default 10000)"},
    SettingDescriptor{"accounts", "action_burst", "WEEKLY_REPORT_ACCOUNTS_ACTION_BURST", "--accounts-action-burst", {1, kMany}, Field<&S::accounts, &Acc::action_burst>(), "Posts and completions an account may make at once (default 20)"},
    SettingDescriptor{"accounts", "actions_per_minute", "WEEKLY_REPORT_ACCOUNTS_ACTIONS_PER_MINUTE", "--accounts-actions-per-minute", {1, kMany}, Field<&S::accounts, &Acc::actions_per_minute>(), "Posts and completions per account and minute after the burst (default 120)"},
    SettingDescriptor{"accounts", "register_burst_per_address", "WEEKLY_REPORT_ACCOUNTS_REGISTER_BURST_PER_ADDRESS", "--accounts-register-burst-per-address", {1, kMany}, Field<&S::accounts, &Acc::register_burst_per_address>(), "Registrations one client address may make at once (default 300)"},
    SettingDescriptor{"accounts", "registers_per_hour_per_address", "WEEKLY_REPORT_ACCOUNTS_REGISTERS_PER_HOUR_PER_ADDRESS", "--accounts-registers-per-hour-per-address", {1, kMany}, Field<&S::accounts, &Acc::registers_per_hour_per_address>(), "Registrations per client address and hour after its burst (default 60)"},
    SettingDescriptor{"accounts", "register_burst", "WEEKLY_REPORT_ACCOUNTS_REGISTER_BURST", "--accounts-register-burst", {1, kMany}, Field<&S::accounts, &Acc::register_burst>(), "Registrations of all addresses at once (default 1000)"},
    SettingDescriptor{"accounts", "registers_per_hour", "WEEKLY_REPORT_ACCOUNTS_REGISTERS_PER_HOUR", "--accounts-registers-per-hour", {1, kMany}, Field<&S::accounts, &Acc::registers_per_hour>(), "Registrations of all addresses per hour after the burst (default 600)"},
    SettingDescriptor{"accounts", "device_key", "WEEKLY_REPORT_ACCOUNTS_DEVICE_KEY", "", {}, Field<&S::accounts, &Acc::device_key>(), "Key that signs the device cookies of logged-in browsers, 64 hex digits (default: from device_key_file)", kSecret},
    SettingDescriptor{"accounts", "device_key_file", "WEEKLY_REPORT_ACCOUNTS_DEVICE_KEY_FILE", "--accounts-device-key-file", {}, Field<&S::accounts, &Acc::device_key_file>(), "File that keeps the device cookie key, made on first start (default none: a key of each process)"},
    SettingDescriptor{"accounts", "device_cookie_days", "WEEKLY_REPORT_ACCOUNTS_DEVICE_COOKIE_DAYS", "--accounts-device-cookie-days", {1, 3650}, Field<&S::accounts, &Acc::device_cookie_days>(), "Days a device cookie lets its browser log in apart from others' failures (default 180)"},

    SettingDescriptor{"log", "level", "WEEKLY_REPORT_LOG_LEVEL", "--log-level", {}, Field<&S::log, &LogSettings::level, CheckLogLevel>(), "trace, debug, info (default), warn, error, critical, off"},

    SettingDescriptor{"locale", "currency_string", "WEEKLY_REPORT_LOCALE_CURRENCY_STRING", "--locale-currency-string", {}, Field<&S::locale, &Loc::currency_string>(), "Currency symbol of the export (default: the locale's)"},
    SettingDescriptor{"locale", "currency_format", "WEEKLY_REPORT_LOCALE_CURRENCY_FORMAT", "--locale-currency-format", {0, 3}, Field<&S::locale, &Loc::currency_format>(), "Place of the currency symbol: 0 \"¥1\", 1 \"1¥\", 2 \"¥ 1\", 3 \"1 ¥\""},
    SettingDescriptor{"locale", "negative_currency_format", "WEEKLY_REPORT_LOCALE_NEGATIVE_CURRENCY_FORMAT", "--locale-negative-currency-format", {0, 15}, Field<&S::locale, &Loc::negative_currency_format>(), "Form of a negative amount, 0 to 15"},
    SettingDescriptor{"locale", "currency_decimals", "WEEKLY_REPORT_LOCALE_CURRENCY_DECIMALS", "--locale-currency-decimals", {0, 9}, Field<&S::locale, &Loc::currency_decimals>(), "Decimals of an amount"},
    SettingDescriptor{"locale", "thousand_separator", "WEEKLY_REPORT_LOCALE_THOUSAND_SEPARATOR", "--locale-thousand-separator", {}, Field<&S::locale, &Loc::thousand_separator>(), "Thousands separator"},
    SettingDescriptor{"locale", "decimal_separator", "WEEKLY_REPORT_LOCALE_DECIMAL_SEPARATOR", "--locale-decimal-separator", {}, Field<&S::locale, &Loc::decimal_separator>(), "Decimal separator"},
    SettingDescriptor{"locale", "date_separator", "WEEKLY_REPORT_LOCALE_DATE_SEPARATOR", "--locale-date-separator", {}, Field<&S::locale, &Loc::date_separator>(), "Date separator"},
    SettingDescriptor{"locale", "time_separator", "WEEKLY_REPORT_LOCALE_TIME_SEPARATOR", "--locale-time-separator", {}, Field<&S::locale, &Loc::time_separator>(), "Time separator"},
    SettingDescriptor{"locale", "short_date_format", "WEEKLY_REPORT_LOCALE_SHORT_DATE_FORMAT", "--locale-short-date-format", {}, Field<&S::locale, &Loc::short_date_format>(), "Short date pattern, such as yyyy/M/d"},
    SettingDescriptor{"locale", "short_time_format", "WEEKLY_REPORT_LOCALE_SHORT_TIME_FORMAT", "--locale-short-time-format", {}, Field<&S::locale, &Loc::short_time_format>(), "Short time pattern, such as H:mm"},

    SettingDescriptor{"export", "fit_columns", "WEEKLY_REPORT_EXPORT_FIT_COLUMNS", "--export-fit-columns", {}, Field<&S::exports, &Exp::fit_columns>(), "Fit each exported column to the widest text it shows (true or false, default true)"},

    SettingDescriptor{"web", "io_threads", "WEEKLY_REPORT_WEB_IO_THREADS", "--web-io-threads", {1, 64}, Field<&S::web, &Web::io_threads>(), "Threads that read and write the connections"},
    SettingDescriptor{"web", "threads", "", "", {1, 1024}, Field<&S::web, &Web::workers>(), "older name of workers", kAlias},
    SettingDescriptor{"web", "workers", "WEEKLY_REPORT_WEB_WORKERS", "--web-workers", {1, 1024}, Field<&S::web, &Web::workers>(), "Threads that run the page handlers"},
    SettingDescriptor{"web", "max_queued_requests", "WEEKLY_REPORT_WEB_MAX_QUEUED_REQUESTS", "--web-max-queued-requests", {1, kMany}, Field<&S::web, &Web::max_queued_requests>(), "Requests waiting for or on a worker; past it, 503"},
    SettingDescriptor{"web", "session_queue", "WEEKLY_REPORT_WEB_SESSION_QUEUE", "--web-session-queue", {1, 1024}, Field<&S::web, &Web::session_queue>(), "Requests of one session waiting or running; past it, 503"},
    SettingDescriptor{"web", "backlog", "WEEKLY_REPORT_WEB_BACKLOG", "--web-backlog", {1, 65535}, Field<&S::web, &Web::backlog>(), "Listen backlog"},
    SettingDescriptor{"web", "head_timeout", "WEEKLY_REPORT_WEB_HEAD_TIMEOUT", "--web-head-timeout", {1, kDay}, Field<&S::web, &Web::head_timeout_seconds>(), "Seconds for a request head to arrive", kSeconds},
    SettingDescriptor{"web", "body_timeout", "WEEKLY_REPORT_WEB_BODY_TIMEOUT", "--web-body-timeout", {1, kDay}, Field<&S::web, &Web::body_timeout_seconds>(), "Seconds for a request body to arrive", kSeconds},
    SettingDescriptor{"web", "idle_timeout", "WEEKLY_REPORT_WEB_IDLE_TIMEOUT", "--web-idle-timeout", {1, kDay}, Field<&S::web, &Web::idle_timeout_seconds>(), "Seconds a kept-alive connection waits for its next request", kSeconds},
    SettingDescriptor{"web", "write_timeout", "WEEKLY_REPORT_WEB_WRITE_TIMEOUT", "--web-write-timeout", {1, kDay}, Field<&S::web, &Web::write_timeout_seconds>(), "Seconds for a client to take an answer", kSeconds},
    SettingDescriptor{"web", "drain_timeout", "WEEKLY_REPORT_WEB_DRAIN_TIMEOUT", "--web-drain-timeout", {1, kDay}, Field<&S::web, &Web::drain_timeout_seconds>(), "Seconds a stop waits for the requests under way", kSeconds},
    SettingDescriptor{"web", "max_header_bytes", "WEEKLY_REPORT_WEB_MAX_HEADER_BYTES", "--web-max-header-bytes", {1, 1 << 20}, Field<&S::web, &Web::max_header_bytes>(), "Bytes of a request head"},
    SettingDescriptor{"web", "max_header_count", "WEEKLY_REPORT_WEB_MAX_HEADER_COUNT", "--web-max-header-count", {1, 10000}, Field<&S::web, &Web::max_header_count>(), "Header lines of a request"},
    SettingDescriptor{"web", "max_request_bytes", "WEEKLY_REPORT_WEB_MAX_REQUEST_BYTES", "--web-max-request-bytes", {1, 1LL << 30}, Field<&S::web, &Web::max_request_bytes>(), "Bytes of a request body"},
    SettingDescriptor{"web", "max_connections", "WEEKLY_REPORT_WEB_MAX_CONNECTIONS", "--web-max-connections", {1, kMany}, Field<&S::web, &Web::max_connections>(), "Open connections"},
    SettingDescriptor{"web", "max_connections_per_address", "WEEKLY_REPORT_WEB_MAX_CONNECTIONS_PER_ADDRESS", "--web-max-connections-per-address", {1, kMany}, Field<&S::web, &Web::max_connections_per_address>(), "Open connections of one client address"},
    SettingDescriptor{"web", "keep_alive_max", "WEEKLY_REPORT_WEB_KEEP_ALIVE_MAX", "--web-keep-alive-max", {1, kMany}, Field<&S::web, &Web::keep_alive_max>(), "Requests served on one connection"},
    SettingDescriptor{"web", "max_anonymous_sessions", "WEEKLY_REPORT_WEB_MAX_ANONYMOUS_SESSIONS", "--web-max-anonymous-sessions", {1, kMany}, Field<&S::web, &Web::max_anonymous_sessions>(), "Sessions not logged in"},
    SettingDescriptor{"web", "max_anonymous_sessions_per_address", "WEEKLY_REPORT_WEB_MAX_ANONYMOUS_SESSIONS_PER_ADDRESS", "--web-max-anonymous-sessions-per-address", {1, kMany}, Field<&S::web, &Web::max_anonymous_sessions_per_address>(), "Sessions not logged in of one client address"},
    SettingDescriptor{"web", "max_signed_in_sessions", "WEEKLY_REPORT_WEB_MAX_SIGNED_IN_SESSIONS", "--web-max-signed-in-sessions", {1, kMany}, Field<&S::web, &Web::max_signed_in_sessions>(), "Logged-in sessions; past it a login ends the session idle longest (default 10000)"},
    SettingDescriptor{"web", "max_sessions_per_account", "WEEKLY_REPORT_WEB_MAX_SESSIONS_PER_ACCOUNT", "--web-max-sessions-per-account", {1, kMany}, Field<&S::web, &Web::max_sessions_per_account>(), "Logged-in sessions of one account; past it a login ends the account's oldest (default 20)"},
    SettingDescriptor{"web", "max_session_alerts", "WEEKLY_REPORT_WEB_MAX_SESSION_ALERTS", "--web-max-session-alerts", {1, 10000}, Field<&S::web, &Web::max_session_alerts>(), "Alerts a session keeps for its next page, the newest (default 16)"},
    SettingDescriptor{"web", "bench_routes", "WEEKLY_REPORT_WEB_BENCH_ROUTES", "--web-bench-routes", {}, Field<&S::web, &Web::bench_routes>(), "Serve GET /bench/bare for load benchmarks (true or false)"},
    SettingDescriptor{"web", "trusted_proxies", "WEEKLY_REPORT_WEB_TRUSTED_PROXIES", "--web-trusted-proxies", {}, Field<&S::web, &Web::trusted_proxies>(), "Proxy addresses whose X-Forwarded-For and X-Forwarded-Proto are believed, such as \"127.0.0.1,::1\" (default none)"},
    SettingDescriptor{"web", "metrics", "WEEKLY_REPORT_WEB_METRICS", "--web-metrics", {}, Field<&S::web, &Web::metrics>(), "Serve GET /metrics in Prometheus's text format and count the requests (default true)"},
    SettingDescriptor{"web", "metrics_clients", "WEEKLY_REPORT_WEB_METRICS_CLIENTS", "--web-metrics-clients", {}, Field<&S::web, &Web::metrics_clients>(), "Client addresses GET /metrics answers; others get 403 (default \"127.0.0.1,::1\")"},

    SettingDescriptor{"export", "max_running", "WEEKLY_REPORT_EXPORT_MAX_RUNNING", "--export-max-running", {0, 1024}, Field<&S::exports, &Exp::max_running>(), "Exports that run at once (default 0: half the processors, at least 1)"},
    SettingDescriptor{"export", "queue", "WEEKLY_REPORT_EXPORT_QUEUE", "--export-queue", {0, 1024}, Field<&S::exports, &Exp::queue>(), "Exports that may wait for a turn; past it the user is told to try later (default 4)"},
    SettingDescriptor{"export", "queue_wait", "WEEKLY_REPORT_EXPORT_QUEUE_WAIT", "--export-queue-wait", {0, kHour}, Field<&S::exports, &Exp::queue_wait_seconds>(), "Seconds an export waits for a turn before the user is told to try later (default 5)", kSeconds},
    SettingDescriptor{"report", "find_timeout_ms", "WEEKLY_REPORT_REPORT_FIND_TIMEOUT_MS", "--report-find-timeout-ms", {1, 600000}, Field<&S::report, &Rep::find_timeout_ms>(), "Milliseconds the grid's find may search before the user is told to type a longer text (default 2000)"},
    SettingDescriptor{"export", "string_buffer_kib", "WEEKLY_REPORT_EXPORT_STRING_BUFFER_KIB", "--export-string-buffer-kib", {4, 1 << 20}, Field<&S::exports, &Exp::string_buffer_kib>(), "KiB of shared strings an export keeps in memory before they spill to a file in its folder (default 4096)"},
    SettingDescriptor{"export", "folder", "WEEKLY_REPORT_EXPORT_FOLDER", "--export-folder", {}, Field<&S::exports, &Exp::folder>(), "Folder of the exported workbooks, created when missing (default: weekly-report-exports in TMPDIR)"},
};

}  // namespace

// The span points into kTable, a namespace-scope constant, so it stays valid for the whole run and
// may be kept or asked for again. Row order matters to callers: LoadSettings keeps values and
// flags by row index and stores them from first to last. So web.threads has to stand before
// web.workers: both fill the same member, and with threads = 4 and workers = 8 in the file the
// later row writes last and 8 remains. Rows of one section share a printed heading only where they
// stand next to each other.
std::span<const SettingDescriptor> SettingTable() { return kTable; }

}  // namespace app
