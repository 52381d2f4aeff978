// Every line of the settings table, through each of its sources: the
// settings file, the environment and the command line (before and after the
// subcommand).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/setting_table.h"
#include "app/settings.h"

namespace {

// A value different from the default for each key: as written in the
// settings file, as given to the environment or a flag, and as
// DescribeSettings shows it.
struct Sample {
  // Written verbatim after "key = ", so a text carries its own TOML quotes, as in "\"pw\"" against
  // the bare pw of the next field, while numbers and booleans stand bare.
  const char* toml;
  const char* text;
  const char* shown;
};

// Keyed by the "section.key" form that KeyOf builds. The map is made on the first call and reused
// afterwards. Each sample is loaded alone on top of the defaults, so it must lie in range and also
// fit the defaults of related settings: 1000 for login_forget_after works because it is not below
// the default login_max_delay of 900. A repeated key in the list would be dropped silently, since
// std::map keeps the first.
const std::map<std::string, Sample>& Samples() {
  static const std::map<std::string, Sample> samples = {
      {"server.port", {"8086", "8086", "8086"}},
      {"server.bind", {"\"127.0.0.1\"", "127.0.0.1", "127.0.0.1"}},
      {"server.session_timeout", {"30", "30", "30"}},
      {"database.url", {"\"sqlite:/tmp/t.sqlite\"", "sqlite:/tmp/t.sqlite", "sqlite:/tmp/t.sqlite"}},
      {"database.password", {"\"pw\"", "pw", "pw"}},
      {"database.pool_size", {"3", "3", "3"}},
      {"database.connect_timeout", {"7", "7", "7"}},
      {"database.read_timeout", {"11", "11", "11"}},
      {"database.write_timeout", {"12", "12", "12"}},
      {"database.sqlite_busy_timeout", {"0", "0", "0"}},
      {"database.lease_timeout", {"9", "9", "9"}},
      {"accounts.initial_password", {"\"start\"", "start", "start"}},
      {"accounts.password_cost", {"\"moderate\"", "moderate", "moderate"}},
      {"accounts.hash_threads", {"3", "3", "3"}},
      {"accounts.hash_queue", {"4", "4", "4"}},
      {"accounts.hash_memory_mib", {"64", "64", "64"}},
      {"accounts.hash_wait", {"5", "5", "5"}},
      {"accounts.login_free_attempts", {"2", "2", "2"}},
      {"accounts.login_free_attempts_per_address", {"40", "40", "40"}},
      {"accounts.login_first_delay", {"2", "2", "2"}},
      {"accounts.login_max_delay", {"60", "60", "60"}},
      {"accounts.login_forget_after", {"1000", "1000", "1000"}},
      {"accounts.login_max_tracked", {"500", "500", "500"}},
      {"accounts.action_burst", {"5", "5", "5"}},
      {"accounts.actions_per_minute", {"30", "30", "30"}},
      {"accounts.register_burst_per_address", {"10", "10", "10"}},
      {"accounts.registers_per_hour_per_address", {"6", "6", "6"}},
      {"accounts.register_burst", {"100", "100", "100"}},
      {"accounts.registers_per_hour", {"60", "60", "60"}},
      {"accounts.device_key", {"\"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\"", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"}},
      {"accounts.device_key_file", {"\"/tmp/k\"", "/tmp/k", "/tmp/k"}},
      {"accounts.device_cookie_days", {"30", "30", "30"}},
      {"log.level", {"\"debug\"", "debug", "debug"}},
      {"locale.currency_string", {"\"€\"", "€", "€"}},
      {"locale.currency_format", {"3", "3", "3"}},
      {"locale.negative_currency_format", {"15", "15", "15"}},
      {"locale.currency_decimals", {"0", "0", "0"}},
      {"locale.thousand_separator", {"\" \"", " ", " "}},
      {"locale.decimal_separator", {"\",\"", ",", ","}},
      {"locale.date_separator", {"\".\"", ".", "."}},
      {"locale.time_separator", {"\".\"", ".", "."}},
      {"locale.short_date_format", {"\"d.M.yyyy\"", "d.M.yyyy", "d.M.yyyy"}},
      {"locale.short_time_format", {"\"h:mm AM/PM\"", "h:mm AM/PM", "h:mm AM/PM"}},
      {"web.io_threads", {"3", "3", "3"}},
      {"web.threads", {"5", "5", "5"}},
      {"web.workers", {"6", "6", "6"}},
      {"web.max_queued_requests", {"100", "100", "100"}},
      {"web.session_queue", {"2", "2", "2"}},
      {"web.backlog", {"64", "64", "64"}},
      {"web.head_timeout", {"4", "4", "4"}},
      {"web.body_timeout", {"5", "5", "5"}},
      {"web.idle_timeout", {"6", "6", "6"}},
      {"web.write_timeout", {"7", "7", "7"}},
      {"web.drain_timeout", {"8", "8", "8"}},
      {"web.max_header_bytes", {"4096", "4096", "4096"}},
      {"web.max_header_count", {"20", "20", "20"}},
      {"web.max_request_bytes", {"65536", "65536", "65536"}},
      {"web.max_connections", {"50", "50", "50"}},
      {"web.max_connections_per_address", {"5", "5", "5"}},
      {"web.keep_alive_max", {"10", "10", "10"}},
      {"web.max_anonymous_sessions", {"70", "70", "70"}},
      {"web.max_anonymous_sessions_per_address", {"7", "7", "7"}},
      {"web.max_signed_in_sessions", {"90", "90", "90"}},
      {"web.max_sessions_per_account", {"3", "3", "3"}},
      {"web.max_session_alerts", {"4", "4", "4"}},
      {"export.fit_columns", {"false", "false", "false"}},
      {"web.bench_routes", {"true", "true", "true"}},
      {"web.trusted_proxies", {"\"127.0.0.1,::1\"", "127.0.0.1,::1", "127.0.0.1,::1"}},
      {"web.metrics", {"false", "false", "false"}},
      {"web.metrics_clients", {"\"10.0.0.5\"", "10.0.0.5", "10.0.0.5"}},
      {"export.max_running", {"3", "3", "3"}},
      {"report.find_timeout_ms", {"250", "250", "250"}},
      {"export.queue", {"2", "2", "2"}},
      {"export.queue_wait", {"9", "9", "9"}},
      {"export.string_buffer_kib", {"64", "64", "64"}},
      {"export.folder", {"\"/tmp/wr-exports\"", "/tmp/wr-exports", "/tmp/wr-exports"}},
  };
  return samples;
}

// Must spell keys as Samples() does, for example server.port, because the tests look samples up by
// this string.
std::string KeyOf(const app::SettingDescriptor& setting) {
  return std::string(setting.section) + "." + std::string(setting.key);
}

// Gives each test a settings file path and a Load that runs the real settings loader on made-up
// arguments and variables.
class SettingTableTest : public testing::Test {
 protected:
  // Only the path is set here; the file comes into being when a test writes it. The process id
  // keeps test processes running at the same time from overwriting each other's file.
  void SetUp() override {
    file_ = std::filesystem::temp_directory_path() / ("wr-setting-table-" + std::to_string(::getpid()) + ".toml");
  }
  // Removing a file that the test did not write is no error: std::filesystem::remove then returns
  // false.
  void TearDown() override { std::filesystem::remove(file_); }

  // Puts a program name in front, as in argv, and answers environment lookups from the map alone,
  // so a variable set in the shell running the tests cannot change what this lookup returns. A
  // SettingsExit from the loader passes through to the test.
  app::Settings Load(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    args.insert(args.begin(), "weekly-report");
    // The return type is spelled out because the two returns have different types, std::nullopt
    // and std::string, from which a lambda cannot deduce one.
    return app::LoadSettings(args, [env](const std::string& name) -> std::optional<std::string> {
      auto found = env.find(name);
      if (found == env.end()) return std::nullopt;
      return found->second;
    });
  }

  std::filesystem::path file_;
};

// Checks the table itself, and the pairing with Samples() that the next test relies on.
TEST_F(SettingTableTest, EveryKeyHasASampleAndUniqueNames) {
  std::set<std::string> keys, environment, flags;
  for (const app::SettingDescriptor& setting : app::SettingTable()) {
    const std::string key = KeyOf(setting);
    // insert gives false in second when the name was already there, which is how a duplicate shows
    // up.
    EXPECT_TRUE(keys.insert(key).second) << key;
    EXPECT_TRUE(Samples().count(key)) << "no sample for " << key;
    // An empty name means that the setting has no variable. Such settings are skipped, since two
    // of them would otherwise count as a duplicate; the flag check does the same.
    if (!setting.environment.empty()) EXPECT_TRUE(environment.insert(std::string(setting.environment)).second) << key;
    if (!setting.flag.empty()) EXPECT_TRUE(flags.insert(std::string(setting.flag)).second) << key;
    // traits is a set of bits, hence the & and not ==. A setting with the secret bit must have no
    // flag.
    if (setting.traits & app::kSecret) EXPECT_TRUE(setting.flag.empty()) << key << " is a secret";
    if (setting.member.kind == app::SettingKind::kInteger) {
      EXPECT_LE(setting.range.low, setting.range.high) << key;
    }
  }
  // Each table key was looked up in Samples() above, so equal sizes leave no room for an extra
  // sample. A sample kept after its key was removed would make the second size one larger.
  EXPECT_EQ(keys.size(), Samples().size()) << "a sample names no key";
}

// Takes each setting through its sources one at a time, with only that setting given, and compares
// what show returns with the sample.
TEST_F(SettingTableTest, EachKeyComesFromTheFileTheEnvironmentAndItsFlag) {
  const app::Settings defaults = Load({});
  for (const app::SettingDescriptor& setting : app::SettingTable()) {
    const std::string key = KeyOf(setting);
    SCOPED_TRACE(key);
    // at throws if the sample is missing, which ends this test at that key; the test above reports
    // such a gap by name.
    const Sample& sample = Samples().at(key);
    // Without this check a source that was ignored could still pass, because the default would
    // equal the sample.
    EXPECT_NE(setting.member.show(defaults), std::optional<std::string>(sample.shown)) << "the sample is the default";

    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Load reads it. Opening truncates, so only the current key is in it, for example
    // [server] and then port = 8086.
    std::ofstream(file_) << "[" << setting.section << "]\n" << setting.key << " = " << sample.toml << "\n";
    EXPECT_EQ(setting.member.show(Load({"--config", file_.string()})), sample.shown) << "from the file";

    if (!setting.environment.empty()) {
      const std::string name(setting.environment);
      EXPECT_EQ(setting.member.show(Load({}, {{name, sample.text}})), sample.shown) << "from " << name;
    }
    if (!setting.flag.empty()) {
      const std::string flag(setting.flag);
      EXPECT_EQ(setting.member.show(Load({flag, sample.text})), sample.shown) << "from " << flag;
      // The same flag once more, now among the options of export. Checking --out as well shows
      // that the subcommand still gets its own option when a general one stands before it.
      const app::Settings after = Load({"export", flag, sample.text, "--out", "/tmp/week.xls"});
      EXPECT_EQ(setting.member.show(after), sample.shown) << flag << " after the subcommand";
      EXPECT_EQ(after.command.export_out, "/tmp/week.xls");
    }
  }
}

// The same options in three orders must give the same settings: before the subcommand, between it
// and its own option, and last.
TEST_F(SettingTableTest, OptionsStandBeforeOrAfterTheSubcommand) {
  const std::vector<std::vector<std::string>> command_lines = {
      {"--db-url", "sqlite:x.db", "export", "--out", "f.xls"},
      {"export", "--db-url", "sqlite:x.db", "--out", "f.xls"},
      {"export", "--out", "f.xls", "--db-url", "sqlite:x.db"},
  };
  for (const std::vector<std::string>& args : command_lines) {
    const app::Settings settings = Load(args);
    EXPECT_EQ(settings.command.name, "export");
    EXPECT_EQ(settings.command.export_out, "f.xls");
    EXPECT_EQ(settings.database.url, "sqlite:x.db");
  }
  const app::Settings serve = Load({"serve", "--port", "8087"});
  EXPECT_EQ(serve.command.name, "serve");
  EXPECT_EQ(serve.server.port, 8087);
}

// --version ends in an exception instead of settings: SettingsExit carries the exit code and, in
// what(), the text.
TEST_F(SettingTableTest, VersionPrintsTheBanner) {
  try {
    Load({"--version"});
    // Reached only if Load returned; without it the test would then pass with no check made.
    ADD_FAILURE() << "no exit";
  } catch (const app::SettingsExit& exit) {
    EXPECT_EQ(exit.exit_code(), 0);
    EXPECT_NE(std::string(exit.what()).find("1.0.0"), std::string::npos) << exit.what();
  }
}

// Both passwords contain the word secret, so one search further down covers both. It also means
// that no key name or path in the description may contain that word.
TEST_F(SettingTableTest, DescriptionNamesEveryKeyAndMasksSecrets) {
  std::ofstream(file_) << "[database]\npassword = \"db-secret\"\n[accounts]\ninitial_password = \"init-secret\"\n"
                       << "[web]\nworkers = 6\n";
  const std::string text = app::DescribeSettings(Load({"--config", file_.string()}));
  for (const app::SettingDescriptor& setting : app::SettingTable()) {
    // Settings marked as aliases need not appear under their own name.
    if (setting.traits & app::kAlias) continue;
    // The space before and the = after force a whole-name match; a bare threads would also be
    // found inside hash_threads.
    EXPECT_NE(text.find(" " + std::string(setting.key) + "="), std::string::npos) << setting.key;
  }
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  EXPECT_NE(text.find("password=(set)"), std::string::npos) << text;
  EXPECT_NE(text.find("initial_password=(set)"), std::string::npos) << text;
  EXPECT_NE(text.find("workers=6"), std::string::npos) << text;
  // io_threads is not in the file written above, and a value left unset is shown as (default), not
  // as a number.
  EXPECT_NE(text.find("io_threads=(default)"), std::string::npos) << text;
}

}  // namespace
