#include "app/settings.h"

#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>
#include <toml++/toml.h>

#include "db/database_error.h"
#include "db/database_url.h"

namespace app {
namespace {

constexpr int kBadSettings = 2;

constexpr const char* kFooter = R"(Settings come from, in rising priority: the built-in defaults, the settings
file (--config FILE or WEEKLY_REPORT_CONFIG), the environment, the command line.

Settings file (TOML), every key optional:
  [server]    port, bind, session_timeout
  [database]  url, password, pool_size, and the waits in seconds:
              connect_timeout (5), read_timeout (10), write_timeout (10)
              of MySQL, sqlite_busy_timeout (5) of SQLite, and
              lease_timeout (5) for a free connection of the pool
  [accounts]  initial_password, password_cost, hash_threads (0: one per core),
              hash_queue, login_free_attempts, login_free_attempts_per_address,
              login_first_delay,
              login_max_delay, login_forget_after (seconds), login_max_tracked
  [log]       level
  [locale]    currency_string, currency_format, negative_currency_format,
              currency_decimals, thousand_separator, decimal_separator,
              date_separator, time_separator, short_date_format, short_time_format
  [web]       settings of the web layer

Environment:
  WEEKLY_REPORT_CONFIG, WEEKLY_REPORT_PORT, WEEKLY_REPORT_BIND,
  WEEKLY_REPORT_DB_URL, WEEKLY_REPORT_DB_PASSWORD, WEEKLY_REPORT_POOL_SIZE,
  WEEKLY_REPORT_SESSION_TIMEOUT, WEEKLY_REPORT_INITIAL_PASSWORD,
  WEEKLY_REPORT_PASSWORD_COST, WEEKLY_REPORT_LOG_LEVEL

The database password and the initial password of self-registered accounts
are secrets: they are read from the settings file or the environment only.
Registration with an empty password box uses the initial password and fails
when none is set.)";

constexpr std::array<std::string_view, 7> kLogLevels = {"trace", "debug", "info", "warn", "error", "critical", "off"};

[[noreturn]] void Bad(const std::string& message) { throw SettingsExit(kBadSettings, message); }

std::optional<long long> ParseInteger(std::string_view text) {
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

long long InRange(long long value, long long low, long long high, const std::string& what) {
  if (value < low || value > high) {
    Bad(what + " must be from " + std::to_string(low) + " to " + std::to_string(high) + ", not " +
        std::to_string(value));
  }
  return value;
}

// ---- settings file ----

const std::map<std::string, std::set<std::string>>& KnownFileKeys() {
  static const std::map<std::string, std::set<std::string>> keys = {
      {"server", {"port", "bind", "session_timeout"}},
      {"database",
       {"url", "password", "pool_size", "connect_timeout", "read_timeout", "write_timeout", "sqlite_busy_timeout",
        "lease_timeout"}},
      {"accounts",
       {"initial_password", "password_cost", "hash_threads", "hash_queue", "login_free_attempts", "login_free_attempts_per_address",
        "login_first_delay", "login_max_delay", "login_forget_after", "login_max_tracked"}},
      {"log", {"level"}},
      {"locale",
       {"currency_string", "currency_format", "negative_currency_format", "currency_decimals", "thousand_separator",
        "decimal_separator", "date_separator", "time_separator", "short_date_format", "short_time_format"}},
  };
  return keys;
}

class FileSettings {
 public:
  FileSettings(const std::string& path, toml::table table) : path_(path), table_(std::move(table)) {}

  void CheckKeys() const {
    for (const auto& [section, node] : table_) {
      std::string name(section.str());
      if (name == "web") {
        if (!node.is_table()) Bad(Where("web") + " must be a table");
        continue;
      }
      auto known = KnownFileKeys().find(name);
      if (known == KnownFileKeys().end()) Bad(Where(name) + ": unknown section");
      if (!node.is_table()) Bad(Where(name) + " must be a table");
      for (const auto& [key, value] : *node.as_table()) {
        if (!known->second.count(std::string(key.str()))) Bad(Where(name + "." + std::string(key.str())) + ": unknown setting");
      }
    }
  }

  std::optional<std::string> Text(const std::string& section, const std::string& key) const {
    toml::node_view<const toml::node> node = table_[section][key];
    if (!node) return std::nullopt;
    if (!node.is_string()) Bad(Where(section + "." + key) + " must be a text");
    return node.value<std::string>();
  }

  std::optional<long long> Integer(const std::string& section, const std::string& key) const {
    toml::node_view<const toml::node> node = table_[section][key];
    if (!node) return std::nullopt;
    if (!node.is_integer()) Bad(Where(section + "." + key) + " must be an integer");
    return node.value<long long>();
  }

  std::map<std::string, std::string> Web() const {
    std::map<std::string, std::string> web;
    const toml::table* section = table_["web"].as_table();
    if (!section) return web;
    for (const auto& [key, node] : *section) {
      std::string name(key.str());
      if (const auto* s = node.as_string()) {
        web[name] = s->get();
      } else if (const auto* i = node.as_integer()) {
        web[name] = std::to_string(i->get());
      } else if (const auto* b = node.as_boolean()) {
        web[name] = b->get() ? "true" : "false";
      } else if (const auto* f = node.as_floating_point()) {
        std::ostringstream text;
        text << f->get();
        web[name] = text.str();
      } else {
        Bad(Where("web." + name) + " must be a text, a number or a Boolean");
      }
    }
    return web;
  }

 private:
  std::string Where(const std::string& key) const { return "settings file " + path_ + ": " + key; }

  std::string path_;
  toml::table table_;
};

FileSettings ReadSettingsFile(const std::string& path) {
  try {
    return FileSettings(path, toml::parse_file(path));
  } catch (const toml::parse_error& error) {
    std::ostringstream message;
    message << "settings file " << path << ": " << error.description();
    if (error.source().begin.line > 0) message << " (line " << error.source().begin.line << ")";
    Bad(message.str());
  }
}

// ---- one layer of values (file, environment or command line) ----

struct Layer {
  std::optional<long long> port;
  std::optional<std::string> bind;
  std::optional<long long> session_timeout;
  std::optional<std::string> db_url;
  std::optional<std::string> db_password;
  std::optional<long long> pool_size;
  std::optional<long long> connect_timeout;
  std::optional<long long> read_timeout;
  std::optional<long long> write_timeout;
  std::optional<long long> sqlite_busy_timeout;
  std::optional<long long> lease_timeout;
  std::optional<std::string> initial_password;
  std::optional<std::string> password_cost;
  std::optional<std::string> log_level;
};

template <typename T>
void Override(std::optional<T>& target, const std::optional<T>& value) {
  if (value) target = value;
}

void Merge(Layer& into, const Layer& layer) {
  Override(into.port, layer.port);
  Override(into.bind, layer.bind);
  Override(into.session_timeout, layer.session_timeout);
  Override(into.db_url, layer.db_url);
  Override(into.db_password, layer.db_password);
  Override(into.pool_size, layer.pool_size);
  Override(into.connect_timeout, layer.connect_timeout);
  Override(into.read_timeout, layer.read_timeout);
  Override(into.write_timeout, layer.write_timeout);
  Override(into.sqlite_busy_timeout, layer.sqlite_busy_timeout);
  Override(into.lease_timeout, layer.lease_timeout);
  Override(into.initial_password, layer.initial_password);
  Override(into.password_cost, layer.password_cost);
  Override(into.log_level, layer.log_level);
}

Layer FromFile(const FileSettings& file) {
  Layer layer;
  layer.port = file.Integer("server", "port");
  layer.bind = file.Text("server", "bind");
  layer.session_timeout = file.Integer("server", "session_timeout");
  layer.db_url = file.Text("database", "url");
  layer.db_password = file.Text("database", "password");
  layer.pool_size = file.Integer("database", "pool_size");
  layer.connect_timeout = file.Integer("database", "connect_timeout");
  layer.read_timeout = file.Integer("database", "read_timeout");
  layer.write_timeout = file.Integer("database", "write_timeout");
  layer.sqlite_busy_timeout = file.Integer("database", "sqlite_busy_timeout");
  layer.lease_timeout = file.Integer("database", "lease_timeout");
  layer.initial_password = file.Text("accounts", "initial_password");
  layer.password_cost = file.Text("accounts", "password_cost");
  layer.log_level = file.Text("log", "level");
  return layer;
}

Layer FromEnvironment(const EnvironmentLookup& environment) {
  auto integer = [&](const std::string& name) -> std::optional<long long> {
    std::optional<std::string> text = environment(name);
    if (!text) return std::nullopt;
    std::optional<long long> value = ParseInteger(*text);
    if (!value) Bad("environment variable " + name + " must be an integer, not \"" + *text + "\"");
    return value;
  };
  Layer layer;
  layer.port = integer("WEEKLY_REPORT_PORT");
  layer.bind = environment("WEEKLY_REPORT_BIND");
  layer.session_timeout = integer("WEEKLY_REPORT_SESSION_TIMEOUT");
  layer.db_url = environment("WEEKLY_REPORT_DB_URL");
  layer.db_password = environment("WEEKLY_REPORT_DB_PASSWORD");
  layer.pool_size = integer("WEEKLY_REPORT_POOL_SIZE");
  layer.initial_password = environment("WEEKLY_REPORT_INITIAL_PASSWORD");
  layer.password_cost = environment("WEEKLY_REPORT_PASSWORD_COST");
  layer.log_level = environment("WEEKLY_REPORT_LOG_LEVEL");
  return layer;
}

void ReadLocale(const FileSettings& file, LocaleSettings& locale) {
  auto small = [&](const char* key, long long high) -> std::optional<int> {
    std::optional<long long> value = file.Integer("locale", key);
    if (!value) return std::nullopt;
    return static_cast<int>(InRange(*value, 0, high, std::string("locale.") + key));
  };
  locale.currency_string = file.Text("locale", "currency_string");
  locale.currency_format = small("currency_format", 3);
  locale.negative_currency_format = small("negative_currency_format", 15);
  locale.currency_decimals = small("currency_decimals", 9);
  locale.thousand_separator = file.Text("locale", "thousand_separator");
  locale.decimal_separator = file.Text("locale", "decimal_separator");
  locale.date_separator = file.Text("locale", "date_separator");
  locale.time_separator = file.Text("locale", "time_separator");
  locale.short_date_format = file.Text("locale", "short_date_format");
  locale.short_time_format = file.Text("locale", "short_time_format");
}

// The waits are bounded both ways: 0 would mean "wait for ever" to the MySQL
// driver (SQLite's 0 means "do not wait", which is allowed), and an hour is
// far beyond any answer worth waiting for.
void ApplyDatabaseWaits(const Layer& layer, DatabaseSettings& database) {
  constexpr long long kHour = 3600;
  auto seconds = [&](const std::optional<long long>& value, long long low, const char* key, int& target) {
    if (value) target = static_cast<int>(InRange(*value, low, kHour, std::string("database.") + key + " (seconds)"));
  };
  seconds(layer.connect_timeout, 1, "connect_timeout", database.connect_timeout_seconds);
  seconds(layer.read_timeout, 1, "read_timeout", database.read_timeout_seconds);
  seconds(layer.write_timeout, 1, "write_timeout", database.write_timeout_seconds);
  seconds(layer.sqlite_busy_timeout, 0, "sqlite_busy_timeout", database.sqlite_busy_timeout_seconds);
  seconds(layer.lease_timeout, 1, "lease_timeout", database.lease_timeout_seconds);
}

// The hashing pool and the failed-login throttle: settings file only.
void ReadAccountLimits(const FileSettings& file, AccountSettings& accounts) {
  auto value = [&](const char* key, long long low, long long high) -> std::optional<long long> {
    std::optional<long long> number = file.Integer("accounts", key);
    if (!number) return std::nullopt;
    return InRange(*number, low, high, std::string("accounts.") + key);
  };
  if (auto v = value("hash_threads", 0, 256)) accounts.hash_threads = static_cast<std::size_t>(*v);
  if (auto v = value("hash_queue", 1, 10000)) accounts.hash_queue = static_cast<std::size_t>(*v);
  if (auto v = value("login_free_attempts", 1, 1000)) accounts.login_free_attempts = static_cast<int>(*v);
  if (auto v = value("login_free_attempts_per_address", 1, 100000)) {
    accounts.login_free_attempts_per_address = static_cast<int>(*v);
  }
  if (auto v = value("login_first_delay", 1, 3600)) accounts.login_first_delay_seconds = static_cast<int>(*v);
  if (auto v = value("login_max_delay", 1, 7 * 24 * 3600)) accounts.login_max_delay_seconds = static_cast<int>(*v);
  if (auto v = value("login_forget_after", 1, 30 * 24 * 3600)) {
    accounts.login_forget_after_seconds = static_cast<int>(*v);
  }
  if (auto v = value("login_max_tracked", 1, 10000000)) accounts.login_max_tracked = static_cast<std::size_t>(*v);
  if (accounts.login_max_delay_seconds < accounts.login_first_delay_seconds) {
    Bad("accounts.login_max_delay must not be less than accounts.login_first_delay");
  }
  if (accounts.login_forget_after_seconds < accounts.login_max_delay_seconds) {
    Bad("accounts.login_forget_after must not be less than accounts.login_max_delay");
  }
}

void Apply(const Layer& layer, Settings& settings) {
  if (layer.port) settings.server.port = static_cast<int>(InRange(*layer.port, 1, 65535, "the port"));
  if (layer.bind) {
    if (layer.bind->empty()) Bad("the bind address must not be empty");
    settings.server.bind_address = *layer.bind;
  }
  if (layer.session_timeout) {
    settings.server.session_timeout_seconds =
        static_cast<int>(InRange(*layer.session_timeout, 1, 7 * 24 * 3600, "the session timeout (seconds)"));
  }
  if (layer.db_url) settings.database.url = *layer.db_url;
  try {
    db::ParseDatabaseUrl(settings.database.url);
  } catch (const db::DatabaseError& error) {
    Bad(error.what());
  }
  if (layer.db_password) settings.database.password = *layer.db_password;
  if (layer.pool_size) {
    settings.database.pool_size = static_cast<std::size_t>(InRange(*layer.pool_size, 1, 1000, "the pool size"));
  }
  ApplyDatabaseWaits(layer, settings.database);
  // An empty initial password is the same as none.
  if (layer.initial_password && !layer.initial_password->empty()) {
    settings.accounts.initial_password = *layer.initial_password;
  }
  if (layer.password_cost) {
    try {
      settings.accounts.password_cost = ParsePasswordCost(*layer.password_cost);
    } catch (const std::invalid_argument& error) {
      Bad(error.what());
    }
  }
  if (layer.log_level) {
    bool known = false;
    for (std::string_view level : kLogLevels) known = known || *layer.log_level == level;
    if (!known) Bad("unknown log level \"" + *layer.log_level + "\" (trace, debug, info, warn, error, critical, off)");
    settings.log.level = *layer.log_level;
  }
}

std::string Mask(const std::string& secret) { return secret.empty() ? "(none)" : "(set)"; }

}  // namespace

EnvironmentLookup ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

Settings LoadSettings(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return LoadSettings(args, ProcessEnvironment());
}

Settings LoadSettings(const std::vector<std::string>& args, const EnvironmentLookup& environment) {
  CLI::App cli{"weekly-report: the team's weekly task report server", "weekly-report"};
  cli.footer(kFooter);
  std::string config;
  long long port = 0;
  std::string bind;
  std::string db_url;
  long long pool_size = 0;
  long long session_timeout = 0;
  std::string password_cost;
  std::string log_level;
  CLI::Option* config_option = cli.add_option("--config", config, "Settings file (TOML)")->type_name("FILE");
  CLI::Option* port_option = cli.add_option("--port", port, "TCP port of the HTTP listener (default 86)");
  CLI::Option* bind_option = cli.add_option("--bind", bind, "Address to listen on (default 0.0.0.0)");
  CLI::Option* url_option = cli.add_option(
      "--db-url", db_url, "Database: sqlite:PATH (default sqlite:weekly-report.sqlite), mysql://USER@HOST:PORT/DATABASE, or "
      "mysql://USER@HOST1:PORT1,HOST2:PORT2,.../DATABASE for the nodes of a cluster, tried in order");
  CLI::Option* pool_option = cli.add_option("--pool-size", pool_size, "Database connections shared by all sessions (default 8)");
  CLI::Option* timeout_option =
      cli.add_option("--session-timeout", session_timeout, "Seconds without a request after which a session ends (default 600)");
  CLI::Option* cost_option = cli.add_option("--password-cost", password_cost,
                                            "Work factor of new password hashes: min, interactive (default), moderate, sensitive");
  CLI::Option* level_option =
      cli.add_option("--log-level", log_level, "trace, debug, info (default), warn, error, critical, off");
  cli.add_subcommand("serve", "Run the web server (what happens without a subcommand)");
  CLI::App* export_command = cli.add_subcommand("export", "Write the report table to an Excel 97-2003 workbook");
  std::string export_out;
  export_command->add_option("--out", export_out, "The workbook to write (.xls)")->required()->type_name("FILE");
  cli.require_subcommand(0, 1);

  std::vector<const char*> argv;
  argv.push_back(args.empty() ? "weekly-report" : args.front().c_str());
  for (std::size_t i = 1; i < args.size(); ++i) argv.push_back(args[i].c_str());
  try {
    cli.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    throw SettingsExit(0, cli.help());
  } catch (const CLI::CallForAllHelp&) {
    throw SettingsExit(0, cli.help("", CLI::AppFormatMode::All));
  } catch (const CLI::ParseError& error) {
    Bad(std::string(error.what()) + "\nRun with --help for the list of settings.");
  }

  Settings settings;
  Layer merged;
  std::optional<std::string> config_path;
  if (config_option->count() > 0) {
    config_path = config;
  } else {
    config_path = environment("WEEKLY_REPORT_CONFIG");
  }
  if (config_path && !config_path->empty()) {
    FileSettings file = ReadSettingsFile(*config_path);
    file.CheckKeys();
    Merge(merged, FromFile(file));
    ReadLocale(file, settings.locale);
    ReadAccountLimits(file, settings.accounts);
    settings.web = file.Web();
    settings.config_file = *config_path;
  }
  Merge(merged, FromEnvironment(environment));

  Layer flags;
  if (port_option->count() > 0) flags.port = port;
  if (bind_option->count() > 0) flags.bind = bind;
  if (url_option->count() > 0) flags.db_url = db_url;
  if (pool_option->count() > 0) flags.pool_size = pool_size;
  if (timeout_option->count() > 0) flags.session_timeout = session_timeout;
  if (cost_option->count() > 0) flags.password_cost = password_cost;
  if (level_option->count() > 0) flags.log_level = log_level;
  Merge(merged, flags);
  Apply(merged, settings);

  if (export_command->parsed()) {
    settings.command.name = "export";
    settings.command.export_out = export_out;
  }
  return settings;
}

std::string DescribeSettings(const Settings& settings) {
  std::ostringstream text;
  text << "[server] bind=" << settings.server.bind_address << " port=" << settings.server.port
       << " session_timeout=" << settings.server.session_timeout_seconds << "\n";
  std::string url = settings.database.url;
  try {
    url = db::DescribeDatabaseUrl(db::ParseDatabaseUrl(settings.database.url));
  } catch (const db::DatabaseError&) {
    url = "(invalid)";
  }
  text << "[database] url=" << url << " password=" << Mask(settings.database.password)
       << " pool_size=" << settings.database.pool_size
       << " connect_timeout=" << settings.database.connect_timeout_seconds
       << " read_timeout=" << settings.database.read_timeout_seconds
       << " write_timeout=" << settings.database.write_timeout_seconds
       << " sqlite_busy_timeout=" << settings.database.sqlite_busy_timeout_seconds
       << " lease_timeout=" << settings.database.lease_timeout_seconds << "\n";
  text << "[accounts] initial_password=" << Mask(settings.accounts.initial_password.value_or(""))
       << " password_cost=" << PasswordCostName(settings.accounts.password_cost)
       << " hash_threads=" << settings.accounts.hash_threads << " hash_queue=" << settings.accounts.hash_queue
       << " login_free_attempts=" << settings.accounts.login_free_attempts
       << " login_free_attempts_per_address=" << settings.accounts.login_free_attempts_per_address
       << " login_first_delay=" << settings.accounts.login_first_delay_seconds
       << " login_max_delay=" << settings.accounts.login_max_delay_seconds
       << " login_forget_after=" << settings.accounts.login_forget_after_seconds
       << " login_max_tracked=" << settings.accounts.login_max_tracked << "\n";
  text << "[log] level=" << settings.log.level << "\n";
  text << "command=" << settings.command.name;
  if (settings.command.name == "export") text << " out=" << settings.command.export_out;
  if (settings.config_file) text << "\nconfig=" << *settings.config_file;
  return text.str();
}

void ApplyLogLevel(const LogSettings& log) {
  static constexpr std::array<spdlog::level::level_enum, 7> kLevels = {
      spdlog::level::trace, spdlog::level::debug,    spdlog::level::info, spdlog::level::warn,
      spdlog::level::err,   spdlog::level::critical, spdlog::level::off};
  for (std::size_t i = 0; i < kLogLevels.size(); ++i) {
    if (log.level == kLogLevels[i]) {
      spdlog::set_level(kLevels[i]);
      return;
    }
  }
  Bad("unknown log level \"" + log.level + "\"");
}

}  // namespace app
