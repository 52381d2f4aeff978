// The report page over loopback: posting, picking (also on the second grid
// page), completing, refreshing, the grid's test button, the navigation bar
// and the export.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "pages/report_columns.h"
#include "pages/report_export.h"
#include "tests/pages/pages_fixture.h"

namespace pages::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using web::testing::Attribute;
using web::testing::HasElement;
using web::testing::IsHidden;
using web::testing::TagWithId;
using web::testing::TextOf;

using ReportPageTest = PagesTest;

// The texts of the grid's body rows, cell by cell.
std::vector<std::vector<std::string>> GridRows(const std::string& page) {
  std::vector<std::vector<std::string>> rows;
  std::size_t body = page.find("<tbody>");
  // On a page without a grid, find returns npos and substr throws std::out_of_range, so the
  // calling test fails instead of seeing an empty list.
  std::string html = page.substr(body, page.find("</tbody>") - body);
  // The lazy (.*?) ends each row at its own </tr>; a greedy match would swallow all the rows as
  // one. The dot does not match line breaks, so a row has to be written on one line. The cell
  // pattern steps over an optional button tag, so `<td><button>测试</button></td>` yields "测试".
  std::regex row("<tr[^>]*>(.*?)</tr>"), cell("<td[^>]*>(?:<button[^>]*>)?([^<]*)");
  for (std::sregex_iterator r(html.begin(), html.end(), row), end; r != end; ++r) {
    std::string cells = (*r)[1];
    std::vector<std::string> texts;
    // `end` is the default-constructed iterator from the outer loop, which marks the end for any
    // sregex_iterator.
    for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != end; ++c) {
      // Unescaped only after the split: a project name holding "<" is still "&lt;" while the
      // patterns run and cannot be taken for a tag.
      texts.push_back(web::testing::HtmlUnescape((*c)[1]));
    }
    rows.push_back(texts);
  }
  return rows;
}

TEST_F(ReportPageTest, ANewPageShowsTheUserAndHidesTheCompleteButton) {
  auto browser = LoggedIn("alice");
  const std::string& page = browser->page();
  EXPECT_EQ(TextOf(page, "lbl7"), "alice");
  EXPECT_TRUE(IsHidden(page, "btnjieshou"));
  EXPECT_EQ(Attribute(TagWithId(page, "edt2"), "value"), "4");
  EXPECT_THAT(page, HasSubstr("<option value=\"0\" selected=\"\">安装调试</option>"));
  for (const char* caption : {"首页", "前页", "后页", "最后", "序号", "日期", "经手人", "项目名称", "处理方式"}) {
    // The brackets make the caption the start and end of an element's text, so a longer text that
    // contains it does not count.
    EXPECT_THAT(page, HasSubstr(std::string(">") + caption + "<")) << caption;
  }
  // The hours have a box in the form but no column in the grid.
  EXPECT_THAT(page, Not(HasSubstr(">耗时</th>")));
  EXPECT_EQ(TextOf(page, "lnk6"), "注销");
}

TEST_F(ReportPageTest, PostingSavesTheProjectAndShowsItFirst) {
  SeedTasks(3);
  auto browser = LoggedIn("alice");
  // edt3 is filled in to show that posting takes only the project name; the new row's handling
  // cell must stay empty.
  browser->Act("btnpost:click", {{"edt1", "new project"}, {"edt3", "not saved"}});
  // The label is the user, a dash and the picked id. Nothing is picked here, so it ends at the
  // dash.
  EXPECT_EQ(TextOf(browser->page(), "lbl7"), "alice-");
  auto rows = GridRows(browser->page());
  ASSERT_EQ(rows.size(), 4u);
  // The grid lists the newest task first, so the fourth task is in row 0.
  EXPECT_EQ(rows[0][0], "4");
  EXPECT_THAT(rows[0][1], ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
  EXPECT_EQ(rows[0][3], "new project");
  EXPECT_EQ(rows[0][4], "");
  EXPECT_EQ(rows[0][5], "详细信息");
  EXPECT_EQ(rows[0][6], "测试");
  // The grid does not show who posted a task, so this comes from the database.
  EXPECT_EQ(QueryOne<std::string>("select sfabr from zhoubao where id = 4"), "alice");
}

TEST_F(ReportPageTest, PickingOnTheSecondGridPageFillsTheFormFromThatRow) {
  SeedTasks(25);
  auto browser = LoggedIn("alice");
  // Pages count from 0, so this is the second one. A page holds 20 rows, and 25 tasks leave 5 for
  // it.
  browser->Act("grid1:page:1");
  auto rows = GridRows(browser->page());
  ASSERT_EQ(rows.size(), 5u);  // ids 5..1
  EXPECT_EQ(rows[2][0], "3");
  // The event names column 5, row 2 and page 1. The row counts within the page: with ids 5 to 1
  // shown, row 2 is task 3. The typed text must give way to the picked row's project name.
  browser->Act("grid1:link:5:2:1", {{"edt1", "typed"}});
  const std::string& page = browser->page();
  EXPECT_EQ(Attribute(TagWithId(page, "edt1"), "value"), "project 3");
  EXPECT_EQ(TextOf(page, "lbl7"), "alice-3");
  EXPECT_FALSE(IsHidden(page, "btnjieshou"));
  // Posting hides the button again but keeps the pick.
  browser->Act("btnpost:click", {{"edt1", "another"}});
  EXPECT_TRUE(IsHidden(browser->page(), "btnjieshou"));
  EXPECT_EQ(TextOf(browser->page(), "lbl7"), "alice-3");
}

TEST_F(ReportPageTest, CompletingWritesWhatThePageShows) {
  SeedTasks(2);
  auto browser = LoggedIn("alice");
  // With two tasks and the newest first, task 1 is in row 1.
  browser->Act("grid1:link:5:1:0");  // task 1
  // Each checkbox sends a field ending in "$" to say that it was on the form, and its plain name
  // only when ticked. chkbx2$ without chkbx2 therefore means unticked, which is why sfwc is 0
  // below while sfgd is 1. The changed edt1 must be ignored: completing a task does not rename its
  // project.
  browser->Act("btnjieshou:click", {{"edt1", "renamed?"},
                                    {"edt3", "replaced the board"},
                                    {"edt6", "check next week"},
                                    {"edt2", "2.5"},
                                    {"cbb1", "2"},
                                    {"chkbx1$", "1"},
                                    {"chkbx1", "1"},
                                    {"chkbx2$", "1"}});
  EXPECT_EQ(TextOf(browser->page(), "lbl7"), "alice-1");
  struct Expect {
    const char* column;
    std::string value;
  } expected[] = {{"jiesr", "alice"},          {"chulfs", "replaced the board"}, {"houxjh", "check next week"},
                  {"haos", "2.5"},             {"wentigl", "故障处理"},           {"xiangmmc", "project 1"}};
  // A row of the table above that fails names its column, because one loop line checks them all.
  for (const Expect& e : expected) {
    EXPECT_EQ(QueryOne<std::string>(std::string("select ") + e.column + " from zhoubao where id = 1"), e.value)
        << e.column;
  }
  EXPECT_EQ(QueryOne<int>("select sfgd from zhoubao where id = 1"), 1);
  EXPECT_EQ(QueryOne<int>("select sfwc from zhoubao where id = 1"), 0);
  // The grid shows the new handling; the hidden plan comes back on a pick.
  EXPECT_EQ(GridRows(browser->page())[1][4], "replaced the board");
  browser->Act("grid1:link:5:1:0");
  EXPECT_EQ(Attribute(TagWithId(browser->page(), "edt6"), "value"), "check next week");
}

TEST_F(ReportPageTest, CompletingWithoutAPickWritesNothing) {
  SeedTasks(1);
  auto browser = LoggedIn("alice");
  EXPECT_THAT(browser->Act("btnjieshou:click", {{"edt3", "x"}}), ElementsAre("没有id号，请选择"));
  // The column is still NULL, which soci cannot read into a plain string, hence the coalesce.
  EXPECT_EQ(QueryOne<std::string>("select coalesce(jiesr, '') from zhoubao where id = 1"), "");
}

TEST_F(ReportPageTest, TheTestButtonShowsColumnRowAndPostingTime) {
  SeedTasks(5);
  auto browser = LoggedIn("alice");
  // The posting time depends on when the test runs, so the expected value is read from the page
  // first: row 3, column 1.
  std::string sdate = GridRows(browser->page())[3][1];
  EXPECT_THAT(browser->Act("grid1:button:6:3:0"), ElementsAre("列号6", "行号3", sdate));
}

TEST_F(ReportPageTest, OtherSessionsPostsShowAfterARefresh) {
  auto alice = LoggedIn("alice");
  auto bob = LoggedIn("bob");
  bob->Act("btnpost:click", {{"edt1", "from bob"}});
  // Opening the page again only renders the session's own state, so the grid stays as empty as it
  // was at alice's login. Only btn2 reads the tasks anew.
  alice->Open();
  EXPECT_TRUE(GridRows(alice->page()).empty());
  alice->Act("btn2:click");
  ASSERT_EQ(GridRows(alice->page()).size(), 1u);
  EXPECT_EQ(GridRows(alice->page())[0][3], "from bob");
}

TEST_F(ReportPageTest, ProjectNamesAreShownAsText) {
  auto browser = LoggedIn("alice");
  browser->Act("btnpost:click", {{"edt1", "<script>alert(1)</script>"}});
  EXPECT_THAT(browser->page(), Not(HasSubstr("<script>alert(1)")));
  // GridRows undoes the escaping, so equality here shows that the name was escaped for display and
  // not stripped or altered.
  EXPECT_EQ(GridRows(browser->page())[0][3], "<script>alert(1)</script>");
}

TEST_F(ReportPageTest, NavigationBarLinks) {
  auto browser = LoggedIn("alice");
  // The table is still empty at this point, so the paging event has to cope with a grid that has
  // no rows.
  browser->Act("grid1:page:0");
  // 首页 opens a fresh report page.
  browser->Act("btnpost:click", {{"edt1", "p"}});
  browser->Act("grid1:link:5:0:0");
  EXPECT_EQ(TextOf(browser->page(), "lbl7"), "alice-1");
  browser->Act("Link1:click", {{"edt1", "typed"}});
  EXPECT_EQ(TextOf(browser->page(), "lbl7"), "alice");
  EXPECT_EQ(Attribute(TagWithId(browser->page(), "edt1"), "value"), "");
  // Links without a handler send nothing.
  EXPECT_EQ(Attribute(TagWithId(browser->page(), "lnk3"), "type"), "button");
  // 登录 shows the login page and keeps the login: a tab still showing the
  // report page returns there with 首页.
  Browser stale_tab(port_);
  // Sharing the cookie makes this a second tab of the same session, not a second login.
  stale_tab.set_cookie("wr_sid", browser->cookie("wr_sid"));
  // The tab must load before lnk1 is clicked: afterwards the session shows the login page, and the
  // tab would have no report form to send Link1 from.
  stale_tab.Open();
  browser->Act("lnk1:click");
  EXPECT_TRUE(HasElement(browser->page(), "btnreg"));
  stale_tab.Act("Link1:click");
  EXPECT_TRUE(HasElement(stale_tab.page(), "grid1"));
  EXPECT_EQ(TextOf(stale_tab.page(), "lbl7"), "alice");
  // 注销 ends the session: its message, then a new session at the login page.
  auto res = browser->Post("lnk6:click");
  EXPECT_EQ(res->status, 303);
  browser->Open();
  EXPECT_EQ(TextOf(browser->page(), "wr-message"), "exit");
  // The farewell message is shown only once; this second request already gets the login page.
  browser->Open();
  EXPECT_TRUE(HasElement(browser->page(), "btnreg"));
  // An ordinary login failure shows that the new session handles events, not just that it can draw
  // the page.
  EXPECT_THAT(browser->Act("btn1:click", {{"edt1", "alice"}, {"edt2", "wrong"}}), ElementsAre("登录失败"));
}

TEST_F(ReportPageTest, HomeLinkWithoutALoginAsksForOne) {
  // A tab that still shows a report page of this session while nobody is
  // logged in (the form of an older page reaches the navigation bar).
  auto browser = NewBrowser();
  auto res = browser->Post("Link1:click");
  (void)res;
  browser->Open();
  EXPECT_TRUE(browser->alerts().empty());  // a form of the current page: Link1 is not on it
  web::testing::Browser stale(port_);
  stale.set_cookie("wr_sid", browser->cookie("wr_sid"));
  stale.Open();
  // The form is built by hand because the page number has to be wrong: "999" is not the page
  // shown, so the event counts as coming from an older page and reaches the navigation bar. The
  // token is the session's real one, taken from the page just opened.
  httplib::Params params{{"_t", stale.Token()}, {"_p", "999"}, {"_ev", "Link1:click"}};
  httplib::Headers headers{{"Cookie", "wr_sid=" + browser->cookie("wr_sid")}};
  auto posted = stale.client().Post("/event", headers, params);
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 303);
  stale.Open();
  // With nobody logged in, the home link must ask for a login and stay on the login page instead
  // of opening a report page.
  EXPECT_THAT(stale.alerts(), ElementsAre("请登录"));
  EXPECT_TRUE(HasElement(stale.page(), "btnreg"));
}

TEST_F(ReportPageTest, ExportAnswersWithTheWorkbookInline) {
  SeedTasks(3);
  auto browser = LoggedIn("alice");
  auto res = browser->Post("btn1:click");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/x-msexcel");
  EXPECT_EQ(res->get_header_value("Content-Disposition"), "inline; filename=\"11.xls\"; filename*=UTF-8''11.xls");
  ASSERT_GE(res->body.size(), 512u);
  EXPECT_EQ(res->body.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  // The page stays as it was.
  browser->Open();
  EXPECT_TRUE(HasElement(browser->page(), "grid1"));
}

TEST_F(ReportPageTest, ExportOfMoreRowsThanASheetHoldsContinuesOnASecondSheet) {
  // 65,536 tasks: with the header row that is one row more than a sheet has.
  database_->Run([](soci::session& sql) {
    sql << "INSERT INTO zhoubao (sdate, sfabr, xiangmmc) "
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65536) "
           "SELECT '2024-01-05 10:30:00', 'seed', 'project' FROM n";
  });
  auto browser = LoggedIn("alice");
  auto res = browser->Post("btn1:click");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/x-msexcel");
  // The second sheet's name is in its BOUNDSHEET record.
  EXPECT_NE(res->body.find("Sheet2"), std::string::npos);
  browser->Open();
  EXPECT_THAT(browser->alerts(), ElementsAre());
  EXPECT_TRUE(HasElement(browser->page(), "grid1"));
}

// COLINFO records (id 0x007D, 12 bytes) in an exported workbook's bytes.
size_t ColumnInfoRecords(const std::string& workbook) {
  const std::string header("\x7D\x00\x0C\x00", 4);
  size_t count = 0;
  for (size_t at = workbook.find(header); at != std::string::npos; at = workbook.find(header, at + 1)) ++count;
  return count;
}

// The page's export fits its columns unless the settings turn that off.
class UnfittedExportTest : public PagesTest {
  void AdjustExportSettings(app::ExportSettings& exports) override { exports.fit_columns = false; }
};

TEST_F(ReportPageTest, TheExportFitsItsColumns) {
  SeedTasks(3);
  auto res = LoggedIn("alice")->Post("btn1:click");
  ASSERT_TRUE(res);
  EXPECT_GT(ColumnInfoRecords(res->body), 0u);
}

TEST_F(UnfittedExportTest, TheExportWithFittingTurnedOffHasNoColumnWidths) {
  SeedTasks(3);
  auto res = LoggedIn("alice")->Post("btn1:click");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  EXPECT_EQ(ColumnInfoRecords(res->body), 0u);
}

// Exports whose shared strings spill to a file past the smallest buffer.
class SpilledStringsExportTest : public PagesTest {
  void AdjustExportSettings(app::ExportSettings& exports) override { exports.string_buffer_kib = 4; }
};

// Distinct project names, far more than 4 KiB of them.
void SeedDistinctTasks(db::Database& database, int count) {
  database.Run([count](soci::session& sql) {
    sql << "INSERT INTO zhoubao (sdate, sfabr, xiangmmc) "
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :c) "
           "SELECT '2024-01-05 10:30:00', 'seed', '项目 ' || i FROM n",
        soci::use(count, "c");
  });
}

TEST_F(SpilledStringsExportTest, TheSettingSpillsTheStringsAndTheWorkbookStaysTheSame) {
  SeedDistinctTasks(*database_, 3000);
  auto res = LoggedIn("alice")->Post("btn1:click");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  // The same table exported with the strings all in memory.
  app::ReportStore store(*database_);
  app::ExportSettings in_memory;
  in_memory.string_buffer_kib = 1 << 20;
  const std::filesystem::path folder = dir_ / "in-memory";
  std::filesystem::create_directories(folder);
  ExportReport(ReportGridColumns(), store, folder, nullptr, in_memory);
  std::ifstream in(folder / kExportFileName, std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(res->body.size(), expected.size());
  EXPECT_TRUE(res->body == expected);
}

}  // namespace
}  // namespace pages::testing
