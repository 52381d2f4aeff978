/*
 * Runs app::LoadSettings on made-up command lines, environment maps and TOML files, and checks the
 * settings or the exit that comes out. The fixture supplies the pieces: WriteFile fills a
 * temporary file, Load returns the settings, and Exit wraps Load for input that must be refused or
 * that asks for help. The tests hand the file over through --config or WEEKLY_REPORT_CONFIG, so it
 * has to be written before the load. Bad input is mostly kept in tables of cases, each with a
 * fragment that the exit's message must contain.
 */
#include "app/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <fstream>

namespace {

using Env = std::map<std::string, std::string>;

// The returned function owns a copy of env, so it stays valid after a temporary map, such as the
// default argument of Load, is gone. A missing name gives std::nullopt, which is different from a
// variable set to an empty text.
app::EnvironmentLookup Lookup(const Env& env) {
  return [env](const std::string& name) -> std::optional<std::string> {
    auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  };
}

// Holds the path of one settings file, which a test may rewrite several times.
class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The prefix differs from that of the setting table tests and the process id differs between
    // running processes, so they do not share a file.
    file_ = std::filesystem::temp_directory_path() / ("wr-settings-" + std::to_string(::getpid()) + ".toml");
  }
  // Runs after failed checks too; a file that was not written is no error here.
  void TearDown() override { std::filesystem::remove(file_); }

  // Replaces the whole content. The stream is a temporary, closed at the end of the statement, so
  // a Load right after sees all of the text.
  void WriteFile(const std::string& text) { std::ofstream(file_) << text; }

  // args is a copy, so a program name can be put in front without touching the caller's list.
  // Load({}) therefore stands for a start with no arguments and an empty environment.
  app::Settings Load(std::vector<std::string> args, const Env& env = {}) {
    args.insert(args.begin(), "weekly-report");
    return app::LoadSettings(args, Lookup(env));
  }

  // The exit a bad command line or setting leads to.
  app::SettingsExit Exit(std::vector<std::string> args, const Env& env = {}) {
    try {
      // The settings are dropped; only the throw matters. An exception of an unrelated type is not
      // caught here and fails the test.
      Load(std::move(args), env);
    } catch (const app::SettingsExit& exit) {
      return exit;
    }
    // Load returned, so the input was accepted. ADD_FAILURE records that without stopping, and the
    // -1 below differs from the 0 and 2 that the callers expect, so their checks fail as well.
    ADD_FAILURE() << "no exit";
    return app::SettingsExit(-1, "");
  }

  std::filesystem::path file_;
};

// Pins what a start without arguments, variables or file yields. A default changed on purpose has
// to be changed here as well.
TEST_F(SettingsTest, DefaultsServeOnPort86WithTheEmbeddedDatabase) {
  app::Settings settings = Load({});
  EXPECT_EQ(settings.server.port, 86);
  EXPECT_EQ(settings.server.session_timeout_seconds, 600);
  EXPECT_EQ(settings.database.url, "sqlite:weekly-report.sqlite");
  EXPECT_EQ(settings.database.password, "");
  // Tests for no value at all, not for an empty text as with the database password above.
  EXPECT_FALSE(settings.accounts.initial_password) << "no built-in initial password";
  EXPECT_EQ(settings.accounts.password_cost, app::PasswordCost::kInteractive);
  EXPECT_EQ(settings.log.level, "info");
  EXPECT_TRUE(settings.exports.fit_columns) << "exports fit their columns unless told not to";
  EXPECT_EQ(settings.command.name, "serve");
  // No path was given, so none is reported; after --config the same member holds the path.
  EXPECT_FALSE(settings.config_file);
}

// Loads three times, adding one source each time. The port shows the order: 8001 from the file,
// 8002 once the environment is added, 8003 once the flags are. A setting that the later source
// does not name keeps its earlier value.
TEST_F(SettingsTest, FileThenEnvironmentThenCommandLine) {
  WriteFile(R"(
[server]
port = 8001
session_timeout = 60
[database]
url = "mysql://app@db.local:3307/wr"
password = "file-pw"
pool_size = 3
[accounts]
initial_password = "1"
password_cost = "min"
[log]
level = "debug"
[locale]
decimal_separator = ","
currency_format = 3
[web]
threads = 16
max_connections = 50
)");
  app::Settings from_file = Load({"--config", file_.string()});
  EXPECT_EQ(from_file.server.port, 8001);
  EXPECT_EQ(from_file.server.session_timeout_seconds, 60);
  EXPECT_EQ(from_file.database.url, "mysql://app@db.local:3307/wr");
  EXPECT_EQ(from_file.database.password, "file-pw");
  EXPECT_EQ(from_file.database.pool_size, 3u);
  EXPECT_EQ(from_file.accounts.initial_password, "1");
  EXPECT_EQ(from_file.accounts.password_cost, app::PasswordCost::kMin);
  EXPECT_EQ(from_file.log.level, "debug");
  EXPECT_EQ(from_file.locale.decimal_separator, ",");
  EXPECT_EQ(from_file.locale.currency_format, 3);
  // Its neighbours in [locale] are set, yet this one stays empty: naming a section does not fill
  // in its remaining keys.
  EXPECT_FALSE(from_file.locale.currency_string);
  EXPECT_EQ(from_file.web.workers, 16) << "threads is the older name of workers";
  EXPECT_EQ(from_file.web.max_connections, 50);
  EXPECT_FALSE(from_file.web.io_threads);
  EXPECT_EQ(from_file.config_file, file_.string());

  // Here the file is named by a variable instead of --config, so its values still lie underneath
  // those of the environment.
  Env env = {{"WEEKLY_REPORT_CONFIG", file_.string()},
             {"WEEKLY_REPORT_PORT", "8002"},
             {"WEEKLY_REPORT_DB_PASSWORD", "env-pw"},
             {"WEEKLY_REPORT_INITIAL_PASSWORD", "env-initial"},
             {"WEEKLY_REPORT_POOL_SIZE", "5"}};
  app::Settings from_env = Load({}, env);
  EXPECT_EQ(from_env.server.port, 8002);
  EXPECT_EQ(from_env.server.session_timeout_seconds, 60) << "kept from the file";
  EXPECT_EQ(from_env.database.password, "env-pw");
  EXPECT_EQ(from_env.accounts.initial_password, "env-initial");
  EXPECT_EQ(from_env.database.pool_size, 5u);

  // Passes the same env, so all three sources are present. The pool size, for example, goes from 3
  // in the file to 5 in the environment to 2 here.
  app::Settings from_flags = Load({"--port", "8003", "--db-url", "sqlite:/tmp/x.sqlite", "--pool-size", "2",
                                   "--session-timeout", "30", "--password-cost", "moderate", "--log-level", "warn"},
                                  env);
  EXPECT_EQ(from_flags.server.port, 8003);
  EXPECT_EQ(from_flags.database.url, "sqlite:/tmp/x.sqlite");
  EXPECT_EQ(from_flags.database.pool_size, 2u);
  EXPECT_EQ(from_flags.server.session_timeout_seconds, 30);
  EXPECT_EQ(from_flags.accounts.password_cost, app::PasswordCost::kModerate);
  EXPECT_EQ(from_flags.log.level, "warn");
  // No flag above names the password, so the environment's value stands, over file-pw from the
  // file.
  EXPECT_EQ(from_flags.database.password, "env-pw");
}

TEST_F(SettingsTest, HelpListsEverySetting) {
  // Help comes out as an exit with code 0, not as settings, and its text is in what().
  app::SettingsExit exit = Exit({"--help"});
  EXPECT_EQ(exit.exit_code(), 0);
  std::string help = exit.what();
  // Mixes flags, environment names, a file key and a subcommand, so the help must cover each of
  // these kinds.
  for (const char* word : {"--config", "--port", "--db-url", "--session-timeout", "--pool-size", "--password-cost",
                           "--log-level", "WEEKLY_REPORT_DB_PASSWORD", "WEEKLY_REPORT_INITIAL_PASSWORD", "initial_password",
                           "export"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

// A password is refused both as a flag of its own and inside the database URL.
TEST_F(SettingsTest, SecretsAreNotTakenFromTheCommandLine) {
  for (const char* flag : {"--db-password", "--password", "--initial-password"}) {
    SCOPED_TRACE(flag);
    app::SettingsExit exit = Exit({flag, "x"});
    EXPECT_EQ(exit.exit_code(), 2);
  }
  app::SettingsExit in_url = Exit({"--db-url", "mysql://app:pw@h/d"});
  EXPECT_EQ(in_url.exit_code(), 2);
  EXPECT_NE(std::string(in_url.what()).find("password does not belong in the URL"), std::string::npos);
}

TEST_F(SettingsTest, BadValuesStopWithAClearMessage) {
  // One bad input per row. file is the content for the settings file, empty when the row needs
  // none, and message is a fragment that the exit text must contain.
  struct Case {
    std::vector<std::string> args;
    Env env;
    std::string file;
    const char* message;
  };
  // Rows with file content end their args in --config without a value; the loop below appends the
  // path, which is known only at run time.
  const Case cases[] = {
      {{"--port", "0"}, {}, "", "the port must be from 1 to 65535"},
      {{"--port", "x"}, {}, "", "--port"},
      {{}, {{"WEEKLY_REPORT_PORT", "86a"}}, "", "WEEKLY_REPORT_PORT must be an integer"},
      {{"--session-timeout", "0"}, {}, "", "session timeout"},
      {{"--pool-size", "0"}, {}, "", "pool size"},
      {{"--db-url", "oracle://x"}, {}, "", "must start with sqlite: or mysql://"},
      {{"--password-cost", "cheap"}, {}, "", "unknown password cost"},
      {{"--log-level", "loud"}, {}, "", "unknown log level"},
      {{"--config"}, {}, "[server]\nprot = 1\n", "server.prot: unknown setting"},
      {{"--config"}, {}, "[serve]\nport = 1\n", "serve: unknown section"},
      {{"--config"}, {}, "[server]\nport = \"86\"\n", "server.port must be an integer"},
      {{"--config"}, {}, "[database]\npassword = 5\n", "database.password must be a text"},
      {{"--config"}, {}, "[server\n", "settings file"},
      {{"--config"}, {}, "[locale]\ncurrency_format = 4\n", "locale.currency_format must be from 0 to 3"},
      // 0 would let the MySQL driver wait for ever.
      {{"--config"}, {}, "[database]\nread_timeout = 0\n", "database.read_timeout (seconds) must be from 1 to 3600"},
      {{"--config"}, {}, "[database]\nwrite_timeout = 0\n", "database.write_timeout (seconds) must be from 1"},
      {{"--config"}, {}, "[database]\nconnect_timeout = 3601\n", "database.connect_timeout (seconds) must be from 1"},
      {{"--config"}, {}, "[database]\nlease_timeout = -1\n", "database.lease_timeout (seconds) must be from 1"},
      {{"--config"}, {}, "[database]\nsqlite_busy_timeout = -1\n", "sqlite_busy_timeout (seconds) must be from 0"},
      {{"--config"}, {}, "[database]\nread_timeout = \"10\"\n", "database.read_timeout must be an integer"},
      {{"export"}, {}, "", "--out"},
      {{"backup"}, {}, "", "--out"},
      {{"frobnicate"}, {}, "", "frobnicate"},
      // [web] is checked like every other section.
      {{"--config"}, {}, "[web]\ntitle = \"x\"\n", "web.title: unknown setting"},
      {{"--config"}, {}, "[web]\nworkers = 0\n", "web.workers must be from 1 to 1024, not 0"},
      {{"--config"}, {}, "[web]\nhead_timeout = 86401\n", "web.head_timeout (seconds) must be from 1 to 86400"},
      {{"--config"}, {}, "[web]\nbench_routes = 1\n", "web.bench_routes must be true or false"},
      {{"--config"}, {}, "[web]\nworkers = \"8\"\n", "web.workers must be an integer"},
      {{}, {{"WEEKLY_REPORT_WEB_BENCH_ROUTES", "yes"}}, "", "WEEKLY_REPORT_WEB_BENCH_ROUTES must be true or false"},
      {{"--web-max-connections", "0"}, {}, "", "web.max_connections must be from 1"},
      {{"--web-io-threads", "two"}, {}, "", "--web-io-threads must be an integer, not \"two\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Turns a lone --config into --config followed by the path. WriteFile truncates, so nothing of
    // an earlier row remains.
    if (!c.file.empty()) {
      WriteFile(c.file);
      args.push_back(file_.string());
    }
    // Tells which row failed, since all rows share the same two checks.
    SCOPED_TRACE(c.message);
    app::SettingsExit exit = Exit(args, c.env);
    EXPECT_EQ(exit.exit_code(), 2);
    // A substring search lets a row leave out the end of a message: "must be from 1" passes
    // whatever the upper limit is.
    EXPECT_NE(std::string(exit.what()).find(c.message), std::string::npos) << exit.what();
  }
  // A file that does not exist is an exit as well, and the message has to name the path.
  app::SettingsExit missing = Exit({"--config", "/no/such/file.toml"});
  EXPECT_EQ(missing.exit_code(), 2);
  EXPECT_NE(std::string(missing.what()).find("/no/such/file.toml"), std::string::npos) << missing.what();
}

// Zero is legal for the SQLite busy wait alone; the other four waits start at 1, as the rows of
// the test above require.
TEST_F(SettingsTest, DatabaseWaitsHaveShortDefaultsAndComeFromTheFile) {
  // Copies the member out of the temporary Settings, so it outlives this statement.
  const app::DatabaseSettings defaults = Load({}).database;
  EXPECT_EQ(defaults.connect_timeout_seconds, 5);
  EXPECT_EQ(defaults.read_timeout_seconds, 10);
  EXPECT_EQ(defaults.write_timeout_seconds, 10);
  EXPECT_EQ(defaults.sqlite_busy_timeout_seconds, 5);
  EXPECT_EQ(defaults.lease_timeout_seconds, 5);

  // Each value differs from its default, so none can pass by being ignored: 2 against 5, 3 against
  // 10, 4 against 10, 0 against 5 and 6 against 5.
  WriteFile(
      "[database]\nconnect_timeout = 2\nread_timeout = 3\nwrite_timeout = 4\nsqlite_busy_timeout = 0\n"
      "lease_timeout = 6\n");
  const app::Settings settings = Load({"--config", file_.string()});
  EXPECT_EQ(settings.database.connect_timeout_seconds, 2);
  EXPECT_EQ(settings.database.read_timeout_seconds, 3);
  EXPECT_EQ(settings.database.write_timeout_seconds, 4);
  // The 0 must survive as 0 and not be taken for unset, which would give the default 5.
  EXPECT_EQ(settings.database.sqlite_busy_timeout_seconds, 0);
  EXPECT_EQ(settings.database.lease_timeout_seconds, 6);
  const std::string text = app::DescribeSettings(settings);
  for (const char* part : {"connect_timeout=2", "read_timeout=3", "write_timeout=4", "sqlite_busy_timeout=0",
                           "lease_timeout=6"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
  // The text is copied into a string because the exit is a temporary that ends with this
  // statement.
  const std::string help = Exit({"--help"}).what();
  for (const char* key : {"connect_timeout", "read_timeout", "write_timeout", "sqlite_busy_timeout", "lease_timeout"}) {
    EXPECT_NE(help.find(key), std::string::npos) << key;
  }
}

// A general option may stand before the subcommand or after its --out, and --out lands in a member
// of its own for each subcommand: export_out or backup_out.
TEST_F(SettingsTest, ExportSubcommandCarriesItsOutputFile) {
  app::Settings settings = Load({"--db-url", "sqlite:a.db", "export", "--out", "/tmp/week.xls"});
  EXPECT_EQ(settings.command.name, "export");
  EXPECT_EQ(settings.command.export_out, "/tmp/week.xls");
  EXPECT_EQ(Load({"serve"}).command.name, "serve");
  app::Settings backup = Load({"backup", "--out", "/tmp/copy.sqlite", "--db-url", "sqlite:a.db"});
  EXPECT_EQ(backup.command.name, "backup");
  EXPECT_EQ(backup.command.backup_out, "/tmp/copy.sqlite");
  EXPECT_EQ(backup.database.url, "sqlite:a.db");
}

TEST_F(SettingsTest, EmptyInitialPasswordIsNone) {
  // The lookup does find the variable, with an empty text, so it is the loader that turns empty
  // into no password.
  EXPECT_FALSE(Load({}, {{"WEEKLY_REPORT_INITIAL_PASSWORD", ""}}).accounts.initial_password);
}

// Checks the defaults, then values from a file, then the limits, including two that compare one
// setting with another.
TEST_F(SettingsTest, HashingPoolAndLoginThrottleComeFromTheAccountsSection) {
  app::AccountSettings defaults = Load({}).accounts;
  EXPECT_EQ(defaults.hash_threads, 0u) << "one per core";
  EXPECT_EQ(defaults.hash_queue, 16u);
  // Four hashes in 256 MiB make 64 MiB for each.
  EXPECT_EQ(defaults.hash_memory_mib, 256u) << "four hashes at the interactive cost";
  EXPECT_EQ(defaults.hash_wait_seconds, 2);
  EXPECT_EQ(defaults.login_free_attempts, 5);
  EXPECT_EQ(defaults.login_first_delay_seconds, 1);
  EXPECT_EQ(defaults.login_max_delay_seconds, 900);
  EXPECT_EQ(defaults.login_forget_after_seconds, 86400);
  EXPECT_EQ(defaults.login_max_tracked, 10000u);

  // All nine values differ from the defaults above, and they keep the order that the loader
  // demands: first delay 5, longest delay 60, forgetting after 600.
  WriteFile(R"(
[accounts]
hash_threads = 3
hash_queue = 4
hash_memory_mib = 128
hash_wait = 3
login_free_attempts = 2
login_first_delay = 5
login_max_delay = 60
login_forget_after = 600
login_max_tracked = 500
)");
  app::Settings settings = Load({"--config", file_.string()});
  EXPECT_EQ(settings.accounts.hash_threads, 3u);
  EXPECT_EQ(settings.accounts.hash_queue, 4u);
  EXPECT_EQ(settings.accounts.hash_memory_mib, 128u);
  EXPECT_EQ(settings.accounts.hash_wait_seconds, 3);
  EXPECT_EQ(settings.accounts.login_free_attempts, 2);
  EXPECT_EQ(settings.accounts.login_first_delay_seconds, 5);
  EXPECT_EQ(settings.accounts.login_max_delay_seconds, 60);
  EXPECT_EQ(settings.accounts.login_forget_after_seconds, 600);
  EXPECT_EQ(settings.accounts.login_max_tracked, 500u);
  std::string text = app::DescribeSettings(settings);
  // One search for three settings in a row, so it also fixes their order. Printing another setting
  // between hash_queue and login_free_attempts breaks it.
  EXPECT_NE(text.find("hash_threads=3 hash_queue=4 login_free_attempts=2"), std::string::npos) << text;

  // Needs no args, unlike the table of the earlier test: each row is loaded through --config with
  // the same path.
  struct Case {
    const char* file;
    const char* message;
  };
  // Two rows are about a pair of settings: a first delay of 10 is above the longest delay of 5,
  // and a longest delay of 7200 is above a login_forget_after of 3600.
  const Case cases[] = {
      {"[accounts]\nhash_queue = 0\n", "accounts.hash_queue must be from 1"},
      {"[accounts]\nhash_threads = -1\n", "accounts.hash_threads must be from 0"},
      {"[accounts]\nhash_memory_mib = 0\n", "accounts.hash_memory_mib must be from 1"},
      {"[accounts]\nhash_wait = 0\n", "accounts.hash_wait (seconds) must be from 1"},
      {"[accounts]\nlogin_free_attempts = 0\n", "accounts.login_free_attempts must be from 1"},
      {"[accounts]\nlogin_max_tracked = 0\n", "accounts.login_max_tracked must be from 1"},
      {"[accounts]\nlogin_first_delay = 10\nlogin_max_delay = 5\n", "login_max_delay must not be less"},
      {"[accounts]\nlogin_max_delay = 7200\nlogin_forget_after = 3600\n", "login_forget_after must not be less"},
      {"[accounts]\nlogin_first_delay = \"1\"\n", "accounts.login_first_delay must be an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Must come before Exit, which reads the file; each round overwrites the row before.
    WriteFile(c.file);
    app::SettingsExit exit = Exit({"--config", file_.string()});
    EXPECT_EQ(exit.exit_code(), 2);
    EXPECT_NE(std::string(exit.what()).find(c.message), std::string::npos) << exit.what();
  }
}

TEST_F(SettingsTest, DescriptionMasksSecrets) {
  // Both secrets come in through the environment. The URL has a user name but no password, so the
  // description may show it whole.
  app::Settings settings =
      Load({"--db-url", "mysql://app@h:3306/d"}, {{"WEEKLY_REPORT_DB_PASSWORD", "db-secret"},
                                                   {"WEEKLY_REPORT_INITIAL_PASSWORD", "init-secret"}});
  std::string text = app::DescribeSettings(settings);
  EXPECT_EQ(text.find("db-secret"), std::string::npos) << text;
  EXPECT_EQ(text.find("init-secret"), std::string::npos) << text;
  EXPECT_NE(text.find("mysql://app@h:3306/d"), std::string::npos) << text;
  // Says that a password is there without giving its value or its length.
  EXPECT_NE(text.find("password=(set)"), std::string::npos) << text;
}

}  // namespace
