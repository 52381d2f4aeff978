#pragma once
// The server controller's descriptive settings.
#include <string_view>

namespace app {

inline constexpr std::string_view kAppName = "MyApp";
inline constexpr std::string_view kDescription = "My Web Application";
inline constexpr std::string_view kDisplayName = "Web Application";
inline constexpr std::string_view kVersion = "1.0.0";

// One line naming the application and its version, for logs and --version.
std::string_view AppBanner();

}  // namespace app
