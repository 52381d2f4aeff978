// The manual page is written from the settings table: every option, key and
// environment variable of it is there, in roff.
#include <gtest/gtest.h>

#include <string>

#include "app/manual_page.h"
#include "app/setting_table.h"

namespace app {
namespace {

std::string RoffName(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

TEST(ManualPageTest, ListsEverySettingOfTheTable) {
  const std::string page = ManualPage();
  EXPECT_EQ(page.rfind(".TH WEEKLY\\-REPORT 8 ", 0), 0u);
  for (const SettingDescriptor& setting : SettingTable()) {
    SCOPED_TRACE(std::string(setting.section) + "." + std::string(setting.key));
    EXPECT_NE(page.find("\\fB" + RoffName(setting.key) + "\\fR"), std::string::npos);
    if (!setting.environment.empty()) EXPECT_NE(page.find(RoffName(setting.environment)), std::string::npos);
    // Secrets have no option, so the page shows none for them.
    bool has_option = !setting.flag.empty() && !(setting.traits & (kSecret | kAlias));
    if (has_option) {
      EXPECT_NE(page.find("\\fB" + RoffName(setting.flag) + "\\fR \\fIVALUE"), std::string::npos);
    }
  }
  // No line may start with a roff control character by accident.
  for (std::size_t at = page.find('\n'); at != std::string::npos; at = page.find('\n', at + 1)) {
    if (at + 1 < page.size() && page[at + 1] == '\'') ADD_FAILURE() << page.substr(at + 1, 40);
  }
}

}  // namespace
}  // namespace app
