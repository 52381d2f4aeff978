// The bounds of the login and report pages' boxes over loopback: a value at
// its bound is stored, one character more is refused with an alert and
// stores nothing; text that is no valid UTF-8 is refused the same way.
#include <gmock/gmock.h>

#include <string>

#include "tests/pages/pages_fixture.h"
#include "web/web_application.h"

namespace pages::testing {
namespace {

using ::testing::ElementsAre;
using web::testing::Attribute;
using web::testing::HasElement;
using web::testing::TagWithId;

// The tests read the database directly instead of trusting the page, so a value that is refused on
// screen but still written shows up.
class FormLimitsTest : public PagesTest {
 protected:
  // `times` counts pieces, not bytes: Repeat("名", 65) is 65 characters but 195 bytes of UTF-8.
  static std::string Repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  }

  // Table and column names cannot be bound, so they are pasted into the statement and must be
  // fixed names from the test. The value is bound and may hold any text.
  int CountWhere(const std::string& table, const std::string& column, const std::string& value) {
    int count = 0;
    database_->Run([&](soci::session& sql) {
      sql << "select count(*) from " + table + " where " + column + " = :v", soci::use(value), soci::into(count);
    });
    return count;
  }

  // coalesce turns NULL into an empty string, because soci throws when it reads NULL into a plain
  // std::string. An unset column and an empty one therefore look alike here.
  std::string TaskField(const std::string& column, int id) {
    return QueryOne<std::string>("select coalesce(" + column + ", '') from zhoubao where id = " + std::to_string(id));
  }

  // TooLong("耗时", 32) gives "耗时过长，最多32个字符", the exact alert expected.
  static std::string TooLong(const std::string& caption, std::size_t max) {
    return caption + "过长，最多" + std::to_string(max) + "个字符";
  }
};

TEST_F(FormLimitsTest, LoginBoxesTakeTheirBoundInCharactersAndRefuseOneMore) {
  struct Case {
    const char* field;
    std::size_t max;
    const char* caption;
  } cases[] = {{"edt1", 64, "用户名"}, {"edt2", 256, "密码"}};
  auto browser = NewBrowser();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // maxlength only guides a real browser. The test client sends longer text all the same, so the
    // refusals below come from the server.
    EXPECT_EQ(Attribute(TagWithId(browser->page(), c.field), "maxlength"), std::to_string(c.max));
    for (std::size_t length : {c.max + 1, c.max}) {
      // The box not under test gets a short valid value, so an alert can only be about the other
      // one. In the password rounds the name carries the length, "user257" and then "user256",
      // which gives each round its own row to count.
      const bool is_name = std::string(c.field) == "edt1";
      // Three-byte characters: a bound in bytes would refuse these.
      const std::string name = is_name ? Repeat("名", length) : "user" + std::to_string(length);
      const std::string password = is_name ? "pw" : Repeat("密", length);
      auto alerts = browser->Act("btnreg:click", {{"edt1", name}, {"edt2", password}});
      if (length > c.max) {
        EXPECT_THAT(alerts, ElementsAre(TooLong(c.caption, c.max)));
        EXPECT_EQ(CountWhere("xs_user", "uname", name), 0);
      } else {
        EXPECT_THAT(alerts, ElementsAre("注册-" + name + "-成功"));
        EXPECT_EQ(CountWhere("xs_user", "uname", name), 1);
      }
    }
  }
  // A name and a password at their bounds log in.
  const std::string name = Repeat("登", 64);
  const std::string password = Repeat("密", 256);
  // The name uses another character than the loop did: the loop has already registered its own
  // 64-character name, and registering a name twice fails.
  EXPECT_THAT(browser->Act("btnreg:click", {{"edt1", name}, {"edt2", password}}), ElementsAre("注册-" + name + "-成功"));
  EXPECT_THAT(browser->Act("btn1:click", {{"edt1", name}, {"edt2", password}}), ::testing::IsEmpty());
  EXPECT_TRUE(HasElement(browser->page(), "grid1"));
}

TEST_F(FormLimitsTest, ReportBoxesTakeTheirBoundInCharactersAndRefuseOneMore) {
  struct Case {
    const char* field;
    std::size_t max;
    const char* caption;
    const char* column;
  } cases[] = {
      // Posting comes last: until then task 1 is the grid's only row.
      {"edt3", 2000, "处理方式", "chulfs"},
      {"edt6", 2000, "后续计划", "houxjh"},
      {"edt2", 32, "耗时", "haos"},
      {"edt1", 200, "项目名称", "xiangmmc"},
  };
  // Seeded before the login, because an open report page shows rows added elsewhere only after a
  // refresh.
  SeedTasks(1);
  auto browser = LoggedIn("alice");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(Attribute(TagWithId(browser->page(), c.field), "maxlength"), std::to_string(c.max));
    const bool posts = std::string(c.field) == "edt1";
    for (std::size_t length : {c.max + 1, c.max}) {
      const std::string value = Repeat("项", length);
      const int tasks_before = QueryOne<int>("select count(*) from zhoubao");
      // Read anew in each round: an accepted submit fills jiesr, so later rounds cannot simply
      // expect it to be empty.
      const std::string jiesr_before = TaskField("jiesr", 1);
      std::vector<std::string> alerts;
      if (posts) {
        alerts = browser->Act("btnpost:click", {{"edt1", value}});
      } else {
        // Completing needs a picked task; without one the button only raises an alert.
        browser->Act("grid1:link:5:0:0");  // task 1
        alerts = browser->Act("btnjieshou:click", {{c.field, value}});
      }
      // Posting adds a row, so the value is searched for by project name; the other boxes change
      // task 1, so its column is read back.
      const bool stored = posts ? CountWhere("zhoubao", "xiangmmc", value) == 1 : TaskField(c.column, 1) == value;
      if (length > c.max) {
        EXPECT_THAT(alerts, ElementsAre(TooLong(c.caption, c.max)));
        EXPECT_FALSE(stored);
        // `stored` compares the whole text, so it would miss a 201-character name saved cut to
        // 200. The unchanged row count rules that out.
        EXPECT_EQ(QueryOne<int>("select count(*) from zhoubao"), tasks_before);
        EXPECT_EQ(TaskField("jiesr", 1), jiesr_before);  // not completed by this submit
      } else {
        EXPECT_THAT(alerts, ::testing::IsEmpty());
        EXPECT_TRUE(stored);
      }
    }
  }
}

TEST_F(FormLimitsTest, InvalidTextIsRefusedAndStoresNothing) {
  // The first literal is split because \x80 would otherwise take the following b as another hex
  // digit. The last one needs its explicit length, or the string would end at the NUL.
  const std::string bad_texts[] = {
      "a\x80" "b",                // lone continuation byte
      "\xC0\xAF",                 // overlong "/"
      "\xED\xA0\x80",             // surrogate
      "\xF5\x80\x80\x80",         // lead byte above U+10FFFF
      "ok\xE4\xB8",               // cut-off sequence
      std::string("a\0b", 3),     // NUL
  };
  SeedTasks(1);
  // Two sessions are needed: this one stays on the login page for the registrations, the other on
  // the report page.
  auto login = NewBrowser();
  auto browser = LoggedIn("alice");
  for (const std::string& bad : bad_texts) {
    SCOPED_TRACE(::testing::PrintToString(bad));
    const std::string alert(web::kInvalidTextAlert);
    EXPECT_THAT(login->Act("btnreg:click", {{"edt1", "u" + bad}, {"edt2", "pw"}}), ElementsAre(alert));
    EXPECT_THAT(login->Act("btnreg:click", {{"edt1", "bob"}, {"edt2", bad}}), ElementsAre(alert));
    EXPECT_THAT(browser->Act("btnpost:click", {{"edt1", bad}}), ElementsAre(alert));
    browser->Act("grid1:link:5:0:0");
    EXPECT_THAT(browser->Act("btnjieshou:click", {{"edt3", bad}}), ElementsAre(alert));
    // One bad field refuses the whole submit: edt3 is valid here and the bad text sits in the
    // grid's search box, yet task 1 must stay uncompleted.
    EXPECT_THAT(browser->Act("btnjieshou:click", {{"edt3", "fine"}, {"grid1$find", bad}}), ElementsAre(alert));
  }
  // Checked once after the loop, so these three lines cover the submits of all the bad texts.
  EXPECT_EQ(QueryOne<int>("select count(*) from xs_user"), 1);  // alice only
  EXPECT_EQ(QueryOne<int>("select count(*) from zhoubao"), 1);
  EXPECT_EQ(TaskField("jiesr", 1), "");
}

}  // namespace
}  // namespace pages::testing
