// The settings loader on an arbitrary settings file and environment: the
// input up to a line "%%" is the TOML file (passed with --config), each line
// after it a KEY=VALUE of the environment. Loading either gives settings,
// which must describe themselves, or raises SettingsExit; anything else
// escaping is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "fuzz/scratch_folder.h"

namespace {

// The settings file, rewritten for every input.
const std::string& ConfigPath() {
  static const fuzz::ScratchFolder folder("settings_fuzz");
  static const std::string path = (folder.path() / "settings.toml").string();
  return path;
}

std::map<std::string, std::string> Environment(std::string_view text) {
  std::map<std::string, std::string> environment;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos) environment[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
  }
  return environment;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view toml = input;
  std::string_view environment_text;
  const std::size_t split = input.rfind("%%\n", 0) == 0 ? 0 : input.find("\n%%\n");
  if (split != std::string_view::npos) {
    toml = input.substr(0, split);
    environment_text = input.substr(split + (split == 0 ? 3 : 4));
  }
  {
    std::ofstream file(ConfigPath(), std::ios::binary | std::ios::trunc);
    file.write(toml.data(), static_cast<std::streamsize>(toml.size()));
  }
  const std::map<std::string, std::string> environment = Environment(environment_text);
  const app::EnvironmentLookup lookup = [&](const std::string& name) -> std::optional<std::string> {
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
  try {
    const app::Settings settings = app::LoadSettings({"weekly-report", "--config", ConfigPath()}, lookup);
    (void)app::DescribeSettings(settings);
  } catch (const app::SettingsExit&) {
  }
  return 0;
}
