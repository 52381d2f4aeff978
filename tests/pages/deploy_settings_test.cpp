// The shipped settings file (deploy/weekly-report.toml) is one the server
// takes: as it stands, and with every setting it shows commented out turned
// on with the value it shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "app/settings.h"
#include "pages/server_controller.h"

namespace pages {
namespace {

// Loads the settings file from the source tree through the server's own loader, first unchanged
// and then as a temporary copy with its commented-out settings switched on. Both tests pass the
// loaded settings on to ServerOptionsFrom, so a value has to survive that conversion as well as
// the parsing. The second test also compares several results with default-constructed options.
const std::filesystem::path kShipped = std::filesystem::path(WR_SOURCE_DIR) / "deploy" / "weekly-report.toml";

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lookup callback finds nothing for any name, so nothing from the machine running the test
// reaches the settings through it.
app::Settings Load(const std::filesystem::path& path) {
  return app::LoadSettings({"weekly-report", "--config", path.string()},
                           [](const std::string&) { return std::optional<std::string>(); });
}

TEST(DeploySettingsTest, TheShippedFileLoadsAsItStands) {
  app::Settings settings = Load(kShipped);
  EXPECT_EQ(settings.database.url, "sqlite:/var/lib/weekly-report/weekly-report.sqlite");
  web::ServerOptions options = ServerOptionsFrom(settings);
  EXPECT_TRUE(options.trusted_proxies.Contains("127.0.0.1"));
  EXPECT_TRUE(options.trusted_proxies.Contains("::1"));
}

TEST(DeploySettingsTest, EverySettingShownCommentedOutIsValid) {
  std::string text = ReadAll(kShipped);
  ASSERT_FALSE(text.empty());
  // A line counts only if a lower-case name follows the # directly: "#port = 1" is a setting, "#
  // port = 1" stays prose because of the space.
  const std::regex setting_line(R"(^#([a-z_]+ = .*)$)", std::regex::multiline);
  std::ptrdiff_t shown = std::distance(std::sregex_iterator(text.begin(), text.end(), setting_line), std::sregex_iterator());
  EXPECT_GE(shown, 50) << "the file shows fewer settings than the server has";
  std::filesystem::path all_on =
      std::filesystem::temp_directory_path() / ("wr-deploy-settings-" + std::to_string(::getpid()) + ".toml");
  // The unnamed stream closes at the end of this statement, so the copy is complete on disk before
  // Load reads it.
  std::ofstream(all_on, std::ios::binary) << std::regex_replace(text, setting_line, "$1");
  // A rejected setting is reported with its message, and the copy is still removed afterwards.
  try {
    app::Settings settings = Load(all_on);
    web::ServerOptions options = ServerOptionsFrom(settings);
    // The values shown are the built-in defaults.
    web::ServerOptions defaults;
    EXPECT_EQ(options.port, defaults.port);
    EXPECT_EQ(options.limits.max_body_bytes, defaults.limits.max_body_bytes);
    EXPECT_EQ(options.limits.max_connections_per_address, defaults.limits.max_connections_per_address);
    EXPECT_EQ(options.drain_timeout, defaults.drain_timeout);
    EXPECT_EQ(settings.database.pool_size, app::DatabaseSettings{}.pool_size);
    EXPECT_TRUE(settings.exports.fit_columns);  // exported columns fitted, as shipped
  } catch (const app::SettingsExit& error) {
    ADD_FAILURE() << error.what();
  }
  std::filesystem::remove(all_on);
}

}  // namespace
}  // namespace pages
