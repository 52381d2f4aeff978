// The data grid: paging, the pager, the find box, events with page-relative
// rows and the cell texts of the page the user saw.
#include "web/data_grid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "tests/web/http_test_client.h"

namespace web {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Rows of (id, name, note); row i has id 100 - i, so the first row is the newest.
class VectorSource : public GridDataSource {
 public:
  explicit VectorSource(int count) {
    for (int i = 0; i < count; ++i) rows_.push_back({std::to_string(100 - i), "name" + std::to_string(i), "note"});
  }
  int RowCount() override { return static_cast<int>(rows_.size()); }
  // Returns the requested fields in the order asked for, with an empty string for an unknown
  // field. A range running past the end is cut short.
  std::vector<Row> Rows(const std::vector<std::string>& fields, int offset, int limit) override {
    ++reads;
    largest_read = std::max(largest_read, limit);
    std::vector<Row> out;
    for (int i = offset; i < offset + limit && i < RowCount(); ++i) {
      Row row;
      for (const std::string& field : fields) {
        row.push_back(field == "id" ? rows_[i][0] : field == "name" ? rows_[i][1] : field == "note" ? rows_[i][2] : "");
      }
      out.push_back(row);
    }
    return out;
  }
  void InsertNewest(std::string id, std::string name) { rows_.insert(rows_.begin(), {id, name, "new"}); }

  std::vector<std::vector<std::string>> rows_;
  int reads = 0;
  // The largest limit asked for in one call, from which a test sees that the grid does not read
  // more than a page.
  int largest_read = 0;
};

class DataGridTest : public ::testing::Test {
 protected:
  // Events and GetCellValues name a column by its index in set_columns: 0 id, 1 name, 2 link, 3
  // button, 4 note. The hidden note column keeps its index. The 45 rows make pages of 20, 20 and 5
  // at the grid's own page size, which is not set here.
  DataGridTest() : grid_("grid1"), source_(45) {
    GridColumn id;
    id.title = "No";
    id.field = "id";
    GridColumn name;
    name.title = "Name";
    name.field = "name";
    GridColumn link;
    link.kind = GridColumnKind::kLink;
    link.text_template = "details of (#name)";
    GridColumn button;
    button.kind = GridColumnKind::kButton;
    button.text_template = "test";
    GridColumn note;
    note.title = "Note";
    note.field = "note";
    note.visible = false;
    grid_.set_columns({id, name, link, button, note});
    grid_.set_pager_captions("首页", "前页", "后页", "最后");
    grid_.set_data_source(&source_);
    grid_.on_async_link_click = [this](int c, int r) { clicks_.push_back("link " + std::to_string(c) + "," + std::to_string(r)); };
    grid_.on_async_button_click = [this](int c, int r) { clicks_.push_back("button " + std::to_string(c) + "," + std::to_string(r)); };
  }

  std::string Render() {
    grid_.BeforeRender();
    HtmlWriter out;
    grid_.Render(out, RenderOptions{});
    return out.Take();
  }

  // Cuts out the text between the first wr-pager and the first wr-find, so the pager has to come
  // before the find box, then collects the text of elements whose class begins with wr-pg.
  std::vector<std::string> PagerTexts(const std::string& html) {
    std::vector<std::string> texts;
    std::string pager = html.substr(html.find("wr-pager"), html.find("wr-find") - html.find("wr-pager"));
    std::regex item("class=\"wr-pg[^\"]*\"[^>]*>([^<]*)<");
    for (std::sregex_iterator it(pager.begin(), pager.end(), item), end; it != end; ++it) texts.push_back((*it)[1]);
    return texts;
  }

  DataGrid grid_;
  VectorSource source_;
  std::vector<std::string> clicks_;
};

TEST_F(DataGridTest, ShowsTwentyRowsAPageAndReadsOnlyThatPage) {
  std::string html = Render();
  EXPECT_EQ(grid_.page_count(), 3);
  EXPECT_EQ(source_.largest_read, 20);
  // Matches only the start of the class, so both bands and a selected row count.
  std::regex row("<tr class=\"wr-band");
  EXPECT_EQ(std::distance(std::sregex_iterator(html.begin(), html.end(), row), std::sregex_iterator()), 20);
  // Banded rows, hidden column left out, templates filled in.
  EXPECT_THAT(html, HasSubstr("<tr class=\"wr-band0\"><td>100</td><td>name0</td>"));
  EXPECT_THAT(html, HasSubstr("<tr class=\"wr-band1\"><td>99</td>"));
  EXPECT_THAT(html, Not(HasSubstr("Note")));
  EXPECT_THAT(html, HasSubstr(">details of name0</button>"));
  EXPECT_THAT(PagerTexts(html), ElementsAre("首页", "前页", "1", "2", "3", "后页", "最后"));
}

TEST_F(DataGridTest, PagerShowsAtMostTenPageLinksAndStaysWithOnePage) {
  VectorSource many(20 * 25);
  grid_.set_data_source(&many);
  // Pages count from 0 while their links count from 1, so page 12 is link 13. Of the 25 pages, ten
  // links are shown, starting five before the current one: 8 to 17.
  grid_.GoToPage(12);
  EXPECT_THAT(PagerTexts(Render()),
              ElementsAre("首页", "前页", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "后页", "最后"));
  VectorSource one(3);
  grid_.set_data_source(&one);
  std::string html = Render();
  // Page 12 was still set when the source shrank to 3 rows; rendering brings it back to the last
  // page there is.
  EXPECT_EQ(grid_.page(), 0);  // clamped
  EXPECT_THAT(PagerTexts(html), ElementsAre("首页", "前页", "1", "后页", "最后"));
  VectorSource none(0);
  grid_.set_data_source(&none);
  EXPECT_THAT(PagerTexts(Render()), ElementsAre("首页", "前页", "1", "后页", "最后"));
  EXPECT_EQ(grid_.GetCellValues(0, 0), "");
}

TEST_F(DataGridTest, LinkAndButtonEventsCarryThePageRelativeRow) {
  Render();
  ASSERT_TRUE(grid_.Dispatch("page", {"1"}));
  std::string html = Render();
  EXPECT_THAT(html, HasSubstr("value=\"grid1:link:2:3:1\""));
  ASSERT_TRUE(grid_.Dispatch("link", {"2", "3", "1"}));
  ASSERT_TRUE(grid_.Dispatch("button", {"3", "19", "1"}));
  EXPECT_THAT(clicks_, ElementsAre("link 2,3", "button 3,19"));
  // The selected row counts from the start of the data: page 1 times 20 rows plus row 19 is 39.
  // Its id is 100 - 39 = 61, and as an odd row it has band 1.
  EXPECT_EQ(grid_.selected_row(), 39);
  EXPECT_THAT(Render(), HasSubstr("<tr class=\"wr-band1 wr-sel\"><td>61</td>"));
  // Rows past the page's end and malformed events raise nothing.
  EXPECT_FALSE(grid_.Dispatch("link", {"2", "20", "1"}));
  EXPECT_FALSE(grid_.Dispatch("link", {"2", "x", "1"}));
  EXPECT_FALSE(grid_.Dispatch("link", {"9", "0", "1"}));
  EXPECT_EQ(clicks_.size(), 2u);
}

TEST_F(DataGridTest, CellValuesAreThoseOfThePageTheUserSaw) {
  grid_.GoToPage(1);
  Render();
  // Another session adds a row: what the user clicks is still what was shown.
  source_.InsertNewest("101", "fresh");
  // After the insert, index 20 of the source holds id 81; the expected 80 is what index 20 held at
  // the last render.
  EXPECT_EQ(grid_.GetCellValues(0, 0), "80");
  EXPECT_EQ(grid_.GetCellValues(1, 4), "name24");
  EXPECT_EQ(grid_.GetCellValues(4, 4), "note");  // hidden columns too
  EXPECT_EQ(grid_.GetCellValues(2, 4), "details of name24");
  EXPECT_EQ(grid_.GetCellValues(0, 20), "");
  EXPECT_EQ(grid_.GetCellValues(0, -1), "");
  EXPECT_EQ(grid_.GetCellValues(7, 0), "");
}

TEST_F(DataGridTest, AClickFromAnotherPageThanTheGridNowShowsReadsThatPage) {
  grid_.GoToPage(2);
  Render();
  std::string seen;
  grid_.on_async_link_click = [&](int, int r) { seen = grid_.GetCellValues(0, r); };
  // The arguments are column, row and page. The click names page 0 while the grid shows page 2, so
  // the grid has to switch and have that page's rows ready before it calls the handler, which
  // reads row 0.
  ASSERT_TRUE(grid_.Dispatch("link", {"2", "0", "0"}));
  EXPECT_EQ(seen, "100");
  EXPECT_EQ(grid_.page(), 0);
}

TEST_F(DataGridTest, FindJumpsToTheNextMatchingRowAndWrapsAround) {
  Render();
  FormValues form;
  form.Add("grid1$find", "NAME3");
  grid_.ReadForm(form);
  ASSERT_TRUE(grid_.Dispatch("find", {}));
  EXPECT_EQ(grid_.selected_row(), 3);
  ASSERT_TRUE(grid_.Dispatch("find", {}));
  EXPECT_EQ(grid_.selected_row(), 30);
  EXPECT_EQ(grid_.page(), 1);
  ASSERT_TRUE(grid_.Dispatch("find", {}));  // name31
  ASSERT_TRUE(grid_.Dispatch("find", {}));  // ...
  // Case is ignored, so NAME3 matches rows 3 and 30 to 39. Four finds have reached row 32; seven
  // more reach 39 and the eighth wraps to 3.
  for (int i = 0; i < 8; ++i) grid_.Dispatch("find", {});
  EXPECT_EQ(grid_.selected_row(), 3);  // wrapped to the top
  // Hidden columns are not searched; no match changes nothing.
  FormValues other;
  other.Add("grid1$find", "note");
  grid_.ReadForm(other);
  grid_.Dispatch("find", {});
  EXPECT_EQ(grid_.selected_row(), 3);
  EXPECT_THAT(Render(), HasSubstr("placeholder=\"Find\""));
}

TEST_F(DataGridTest, CellTextsAreEscaped) {
  VectorSource evil(1);
  evil.rows_[0][1] = "<script>alert(1)</script>";
  grid_.set_data_source(&evil);
  std::string html = Render();
  EXPECT_THAT(html, Not(HasSubstr("<script>")));
  EXPECT_THAT(html, HasSubstr("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"));
}

}  // namespace
}  // namespace web
