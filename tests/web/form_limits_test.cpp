// A submitted form is refused whole, before any control takes a value or an
// event is raised, when a field is no valid text or longer than its bound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/web/http_test_client.h"
#include "web/controls.h"
#include "web/form_text.h"
#include "web/static_assets.h"
#include "web/web_application.h"

namespace web {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The page's bound for fields no control bounds.
constexpr std::size_t kPageBound = 10;

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// A bounded box with a caption, one bounded without, one left to the page's
// bound, and a button that records what it saw.
class FormPage : public Page {
 public:
  explicit FormPage(WebApplication& application)
      : Page(application, "FormPage"),
        named(Add<Edit>("named")),
        unnamed(Add<Edit>("unnamed")),
        free(Add<Edit>("free")),
        go(Add<Button>("go", "go")) {
    named.set_max_length(5);
    named.set_field_caption("名称");
    unnamed.set_max_length(3);
    set_max_field_length(kPageBound);
    go.on_click = [this] { clicks.push_back(named.text()); };
  }
  Edit& named;
  Edit& unnamed;
  Edit& free;
  Button& go;
  std::vector<std::string> clicks;
};

class FormLimitsTest : public ::testing::Test {
 protected:
  FormLimitsTest() : app_("token", [](WebApplication& app) { return std::make_unique<FormPage>(app); }) {}

  FormPage& page() { return static_cast<FormPage&>(app_.active_page()); }

  // Submits the page's form with "go:click" and `fields`; returns the alerts.
  std::vector<std::string> Submit(const std::vector<std::pair<std::string, std::string>>& fields) {
    FormValues form;
    form.Add(std::string(kTokenField), "token");
    form.Add(std::string(kPageField), std::to_string(page().page_id()));
    form.Add(std::string(kEventField), "go:click");
    for (const auto& [name, value] : fields) form.Add(name, value);
    EXPECT_EQ(app_.HandleEvent(form), EventOutcome::kShowPage);
    return testing::DecodeAlerts(app_.RenderPage("t"));
  }

  WebApplication app_;
};

TEST_F(FormLimitsTest, ValuesAtTheirBoundAreTakenAndTheEventRaised) {
  // Bounds count characters: five Chinese characters are 15 bytes.
  EXPECT_THAT(Submit({{"named", "中文五个字"}, {"unnamed", "abc"}, {"free", Repeat("字", kPageBound)}}),
              IsEmpty());
  EXPECT_THAT(page().clicks, ElementsAre("中文五个字"));
  EXPECT_EQ(page().unnamed.text(), "abc");
  EXPECT_EQ(CharacterCount(page().free.text()), kPageBound);
  // Without a page bound only the boxes' own bounds apply.
  page().set_max_field_length(0);
  EXPECT_THAT(Submit({{"named", "ok"}, {"free", Repeat("a", 100000)}, {"grid1$find", Repeat("b", 100000)}}),
              IsEmpty());
  EXPECT_EQ(page().free.text().size(), 100000u);
}

TEST_F(FormLimitsTest, AValueOverItsBoundRefusesTheWholeSubmit) {
  struct Case {
    const char* field;
    std::string value;
    const char* alert;
  } cases[] = {
      {"named", "中文六个字!", "名称过长，最多5个字符"},
      {"unnamed", "abcd", "输入内容过长，最多3个字符"},
      {"free", Repeat("a", kPageBound + 1), "输入内容过长，最多10个字符"},
      // Fields of no control, and the grid's find box, have the page's bound.
      {"grid1$find", Repeat("查", kPageBound + 1), "输入内容过长，最多10个字符"},
  };
  page().named.set_text("before");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    std::vector<std::pair<std::string, std::string>> fields = {{"named", "ok"}, {"unnamed", "ok"}};
    fields.emplace_back(c.field, c.value);
    EXPECT_THAT(Submit(fields), ElementsAre(c.alert));
    EXPECT_THAT(page().clicks, IsEmpty());
    EXPECT_EQ(page().named.text(), "before");  // no value of the form was taken
  }
}

TEST_F(FormLimitsTest, InvalidTextInAnyFieldRefusesTheWholeSubmit) {
  const std::pair<std::string, std::string> bad_fields[] = {
      {"named", "\x80"},
      {"named", "\xC0\xAF"},
      {"free", "\xED\xA0\x80"},
      {"free", "\xF5\x80\x80\x80"},
      {"unnamed", "a\xE4\xB8"},
      {"free", std::string("a\0b", 3)},
      {"other", "\xFF"},
      {"bad\xFFname", "x"},
  };
  page().named.set_text("before");
  for (const auto& bad : bad_fields) {
    SCOPED_TRACE(bad.first + "=" + bad.second);
    EXPECT_THAT(Submit({{"named", "ok"}, bad}), ElementsAre(std::string(kInvalidTextAlert)));
    EXPECT_THAT(page().clicks, IsEmpty());
    EXPECT_EQ(page().named.text(), "before");
  }
}

TEST_F(FormLimitsTest, BoundedBoxesTellTheBrowserTheirBound) {
  std::string html = app_.RenderPage("t");
  EXPECT_THAT(testing::TagWithId(html, "named"), HasSubstr(" maxlength=\"5\""));
  EXPECT_THAT(testing::TagWithId(html, "unnamed"), HasSubstr(" maxlength=\"3\""));
  EXPECT_THAT(testing::TagWithId(html, "free"), ::testing::Not(HasSubstr("maxlength")));
}

}  // namespace
}  // namespace web
