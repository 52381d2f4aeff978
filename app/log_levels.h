#pragma once
// The names of the log levels, least to most severe, as the settings take them.
#include <algorithm>
#include <array>
#include <string_view>

namespace app {

inline constexpr std::array<std::string_view, 7> kLogLevels = {"trace", "debug",    "info", "warn",
                                                               "error", "critical", "off"};

inline bool IsLogLevel(std::string_view name) {
  return std::find(kLogLevels.begin(), kLogLevels.end(), name) != kLogLevels.end();
}

}  // namespace app
