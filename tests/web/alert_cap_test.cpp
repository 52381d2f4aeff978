// A session keeps only its newest alerts: a client that raises them and
// never loads the page cannot pile them up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/web/http_test_client.h"
#include "web/page.h"
#include "web/web_application.h"

namespace web {
namespace {

class BarePage : public Page {
 public:
  explicit BarePage(WebApplication& app) : Page(app, "BarePage") {}
};

std::vector<std::string> Numbers(int first, int last) {
  std::vector<std::string> numbers;
  for (int i = first; i <= last; ++i) numbers.push_back(std::to_string(i));
  return numbers;
}

TEST(AlertCapTest, TheNewestAlertsAreKeptUpToTheCap) {
  struct Case {
    std::size_t cap;
    int raised;
    std::vector<std::string> shown;
  };
  for (const Case& c : {Case{kDefaultMaxAlerts, 40, Numbers(25, 40)}, Case{kDefaultMaxAlerts, 3, Numbers(1, 3)},
                        Case{1, 5, Numbers(5, 5)}, Case{4, 4, Numbers(1, 4)}}) {
    SCOPED_TRACE(::testing::Message() << "cap " << c.cap << ", raised " << c.raised);
    WebApplication app("token", [](WebApplication& owner) { return std::make_unique<BarePage>(owner); });
    app.set_max_alerts(c.cap);
    for (int i = 1; i <= c.raised; ++i) app.ShowMessage(std::to_string(i));
    EXPECT_EQ(testing::DecodeAlerts(app.RenderPage("t")), c.shown);
    // Shown once: the next page has none.
    EXPECT_TRUE(testing::DecodeAlerts(app.RenderPage("t")).empty());
  }
}

}  // namespace
}  // namespace web
