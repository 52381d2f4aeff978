// A control keeps the markup it rendered until it changes: after any change
// of a property that the markup shows, the control renders what a fresh
// control with the same settings renders, and values are escaped whether
// they were cached or not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "web/controls.h"
#include "web/data_grid.h"

namespace web {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Compares markup strings to prove that caching does not change what a control renders. A control
// is built and rendered to fill its cache, then changed and rendered again; the result must differ
// from the earlier markup and equal that of a newly built control given the same change. Simple
// controls go through ExpectEachChangeShows with a list of named changes, while the grid has its
// own loop because BeforeRender must run ahead of its render. The remaining tests cover
// visibility, control characters in fixed text, and escaping.
std::string RenderOf(const Control& control, bool render_invisible = true) {
  HtmlWriter out;
  RenderOptions options;
  options.render_invisible = render_invisible;
  control.Render(out, options);
  return out.Take();
}

// A change to make to a control, by name.
template <typename T>
struct Change {
  std::string what;
  // Run twice, once on the rendered control and once on the fresh one, so it must have the same
  // effect both times and keep no state.
  std::function<void(T&)> apply;
};

// Renders `make()` (filling its cache), applies each change to it, and
// compares its next render with that of a fresh control given the same change.
template <typename T>
void ExpectEachChangeShows(const std::function<std::unique_ptr<T>()>& make, const std::vector<Change<T>>& changes) {
  for (const Change<T>& change : changes) {
    SCOPED_TRACE(change.what);
    std::unique_ptr<T> cached = make();
    const std::string before = RenderOf(*cached);
    EXPECT_EQ(RenderOf(*cached), before);  // a second render comes from the cache
    change.apply(*cached);
    std::unique_ptr<T> fresh = make();
    change.apply(*fresh);
    const std::string after = RenderOf(*cached);
    // Without this check a change that had no visible effect would pass, since the cached and
    // fresh markup would agree anyway. The comparison after it catches markup that is only partly
    // up to date.
    EXPECT_NE(after, before);
    EXPECT_EQ(after, RenderOf(*fresh));
  }
}

// Changes every control takes: bounds, font, visibility, keyboard order, hint.
template <typename T>
std::vector<Change<T>> CommonChanges() {
  // Wraps an edit of one font field as a change to a control: the lambda copies the current font,
  // edits the copy and hands it back through set_font, so the other fields keep their values.
  auto font = [](std::function<void(Font&)> edit) {
    return [edit](T& control) {
      Font f = control.font();
      edit(f);
      control.set_font(f);
    };
  };
  return {
      {"bounds", [](T& c) { c.SetBounds(5, 6, 70, 80); }},
      {"left", [](T& c) { c.set_left(99); }},
      {"top", [](T& c) { c.set_top(98); }},
      {"hidden", [](T& c) { c.Hide(); }},
      {"font size", font([](Font& f) { f.size = 14; })},
      {"bold", font([](Font& f) { f.bold = true; })},
      {"italic", font([](Font& f) { f.italic = true; })},
      {"underline", font([](Font& f) { f.underline = true; })},
      {"strike out", font([](Font& f) { f.strike_out = true; })},
      {"colour", font([](Font& f) { f.color = "#123456"; })},
  };
}

// Takes both lists by value and returns the first with the second appended. T is deduced from the
// first argument alone, which lets callers write the second as a bare braced list.
template <typename T>
std::vector<Change<T>> With(std::vector<Change<T>> changes, std::vector<Change<T>> more) {
  changes.insert(changes.end(), more.begin(), more.end());
  return changes;
}

TEST(ControlMarkupTest, ALabelShowsEveryChange) {
  ExpectEachChangeShows<Label>([] { return std::make_unique<Label>("l", "caption"); },
                               With(CommonChanges<Label>(), {{"caption", [](Label& c) { c.set_caption("other"); }}}));
}

TEST(ControlMarkupTest, AnEditShowsEveryChange) {
  auto make = [] {
    auto edit = std::make_unique<Edit>("e", "text");
    edit->SetBounds(1, 2, 3, 4);
    return edit;
  };
  // Text is changed in two ways, by set_text and by ReadForm as in a submit, because both must
  // drop the cached markup.
  ExpectEachChangeShows<Edit>(
      make, With(CommonChanges<Edit>(),
                 {{"text", [](Edit& c) { c.set_text("typed"); }},
                  {"text sent", [](Edit& c) { c.ReadForm(FormValues::Parse("e=sent")); }},
                  {"tab order", [](Edit& c) { c.set_tab_order(3); }},
                  {"hint", [](Edit& c) { c.set_hint("hint"); }},
                  {"password", [](Edit& c) { c.set_password(true); }},
                  {"placeholder", [](Edit& c) { c.set_placeholder("name"); }},
                  {"max length", [](Edit& c) { c.set_max_length(12); }}}));
}

// The handler is assigned straight to on_click, with no setter call, and the next render must
// still differ from the one made without a handler.
TEST(ControlMarkupTest, AButtonShowsEveryChange) {
  ExpectEachChangeShows<Button>([] { return std::make_unique<Button>("b", "go"); },
                                With(CommonChanges<Button>(),
                                     {{"caption", [](Button& c) { c.set_caption("stop"); }},
                                      {"tab order", [](Button& c) { c.set_tab_order(1); }},
                                      {"hint", [](Button& c) { c.set_hint("hint"); }},
                                      {"handler", [](Button& c) { c.on_click = [] {}; }}}));
}

TEST(ControlMarkupTest, ACheckBoxAndAComboBoxShowEveryChange) {
  // The percent-encoded form decodes to two fields, x$ and x, both holding 1; reading it must
  // change the markup of a box that was rendered unticked.
  ExpectEachChangeShows<CheckBox>([] { return std::make_unique<CheckBox>("x", "yes"); },
                                  With(CommonChanges<CheckBox>(),
                                       {{"checked", [](CheckBox& c) { c.set_checked(true); }},
                                        {"ticked", [](CheckBox& c) { c.ReadForm(FormValues::Parse("x%24=1&x=1")); }},
                                        {"tab order", [](CheckBox& c) { c.set_tab_order(2); }}}));
  ExpectEachChangeShows<ComboBox>(
      [] { return std::make_unique<ComboBox>("s", std::vector<std::string>{"a", "b"}); },
      With(CommonChanges<ComboBox>(), {{"selection", [](ComboBox& c) { c.set_item_index(1); }},
                                       {"selection sent", [](ComboBox& c) { c.ReadForm(FormValues::Parse("s=0")); }},
                                       {"no-selection text", [](ComboBox& c) { c.set_no_selection_text("none"); }},
                                       {"tab order", [](ComboBox& c) { c.set_tab_order(2); }}}));
}

// The child changes are made on the label itself and the region is not told, so a region that
// reused its own markup without asking its children would fail here. The cast to Label holds
// because make adds the child under that name as a Label.
TEST(ControlMarkupTest, ARegionShowsEveryChangeOfItsOwnAndOfItsChildren) {
  auto make = [] {
    auto region = std::make_unique<Region>("r");
    region->Add<Label>("inner", "text");
    return region;
  };
  ExpectEachChangeShows<Region>(
      make, With(CommonChanges<Region>(),
                 {{"colour", [](Region& c) { c.set_color("#00ff00"); }},
                  {"border", [](Region& c) { c.set_border(false); }},
                  {"flow", [](Region& c) { c.set_flow_on_phone(true); }},
                  {"child caption", [](Region& c) { static_cast<Label*>(c.FindControl("inner"))->set_caption("x"); }},
                  {"child hidden", [](Region& c) { c.FindControl("inner")->Hide(); }}}));
}

TEST(ControlMarkupTest, AnInvisibleControlIsLeftOutOrSentHiddenAsThePageAsks) {
  Label label("l", "caption");
  RenderOf(label);
  label.Hide();
  EXPECT_EQ(RenderOf(label, false), "");
  EXPECT_THAT(RenderOf(label, true), HasSubstr(" hidden=\"\""));
  label.Show();
  EXPECT_THAT(RenderOf(label, false), Not(HasSubstr("hidden")));
}

class RowsSource : public GridDataSource {
 public:
  int RowCount() override { return static_cast<int>(rows.size()); }
  // The field list is ignored and stored rows come back whole. The range is cut at the end of the
  // data: with 5 rows, offset 4 and limit 2 give the single row 4.
  std::vector<Row> Rows(const std::vector<std::string>&, int offset, int limit) override {
    std::vector<Row> out;
    for (int i = offset; i < offset + limit && i < RowCount(); ++i) out.push_back(rows[i]);
    return out;
  }
  std::vector<Row> rows;
};

GridColumn DataColumn(std::string title, std::string field) {
  GridColumn column;
  column.title = std::move(title);
  column.field = std::move(field);
  return column;
}

GridColumn EventColumn(GridColumnKind kind, std::string text_template) {
  GridColumn column;
  column.kind = kind;
  column.text_template = std::move(text_template);
  return column;
}

std::string RenderGrid(DataGrid& grid) {
  grid.BeforeRender();
  return RenderOf(grid);
}

TEST(ControlMarkupTest, TheGridShowsEveryChangeOfItsSettingsPageAndRows) {
  auto make = [](RowsSource& source) {
    auto grid = std::make_unique<DataGrid>("g");
    grid->set_columns({DataColumn("A", "a"), EventColumn(GridColumnKind::kLink, "open")});
    // Two rows a page over the five rows below make three pages, so there is a second page to go
    // to and a page-link limit of 1 has links to drop.
    grid->set_rows_per_page(2);
    grid->set_data_source(&source);
    return grid;
  };
  RowsSource source;
  for (int i = 0; i < 5; ++i) source.rows.push_back({"row" + std::to_string(i)});
  // A grid's font is no part of its markup; its bounds and visibility are.
  const std::vector<Change<DataGrid>> changes = {
      {"bounds", [](DataGrid& g) { g.SetBounds(5, 6, 70, 80); }},
      {"left", [](DataGrid& g) { g.set_left(99); }},
      {"top", [](DataGrid& g) { g.set_top(98); }},
      {"hidden", [](DataGrid& g) { g.Hide(); }},
      {"columns", [](DataGrid& g) { g.set_columns({DataColumn("B", "a")}); }},
      {"page", [](DataGrid& g) { g.GoToPage(1); }},
      {"rows per page", [](DataGrid& g) { g.set_rows_per_page(3); }},
      {"page links", [](DataGrid& g) { g.set_max_page_links(1); }},
      {"find hint", [](DataGrid& g) { g.set_find_hint("look"); }},
      {"find text", [](DataGrid& g) { g.ReadForm(FormValues::Parse("g%24find=row")); }},
      {"pager captions", [](DataGrid& g) { g.set_pager_captions("1st", "<", ">", "end"); }},
      {"link handler", [](DataGrid& g) { g.on_async_link_click = [](int, int) {}; }}};
  // The same comparison as in ExpectEachChangeShows, written out because the renders must go
  // through RenderGrid. The shared source stays unchanged during the loop, so a difference can
  // only come from the change applied.
  for (const Change<DataGrid>& change : changes) {
    SCOPED_TRACE(change.what);
    std::unique_ptr<DataGrid> cached = make(source);
    const std::string before = RenderGrid(*cached);
    EXPECT_EQ(RenderGrid(*cached), before);
    change.apply(*cached);
    std::unique_ptr<DataGrid> fresh = make(source);
    change.apply(*fresh);
    const std::string after = RenderGrid(*cached);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, RenderGrid(*fresh));
  }
  // New rows in the source show on the next render of the same page.
  std::unique_ptr<DataGrid> grid = make(source);
  RenderGrid(*grid);
  // The source is edited without calling the grid, so cached markup may not be reused on the
  // strength of unchanged settings alone.
  source.rows[0][0] = "changed";
  EXPECT_THAT(RenderGrid(*grid), HasSubstr("<td>changed</td>"));
}

TEST(ControlMarkupTest, AFixedTextHoldingTheCharactersThatMarkARowsPiecesIsWrittenAsItStands) {
  RowsSource source;
  source.rows.push_back({"v"});
  DataGrid grid("g");
  // The literals are split because a hex escape takes in all hex digits that follow: \x01b would
  // be read as one character. With no click handler set, the button column is written as plain
  // text.
  grid.set_columns({EventColumn(GridColumnKind::kButton, "a\x01" "b\x02" "c"), DataColumn("A", "a")});
  grid.set_data_source(&source);
  EXPECT_THAT(RenderGrid(grid), HasSubstr("<td>a\x01" "b\x02" "c</td><td>v</td>"));
}

TEST(ControlMarkupTest, HostileValuesAreEscapedWhetherCachedOrNot) {
  const std::string hostile = "\"><script>alert('x')</script>&";
  const std::string escaped = "&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;";
  Label label("l", "safe");
  RenderOf(label);
  label.set_caption(hostile);
  Edit edit("e");
  RenderOf(edit);
  edit.ReadForm(FormValues::Parse("e=%22%3E%3Cscript%3Ealert(%27x%27)%3C%2Fscript%3E%26"));
  Button button("b", hostile);
  for (const Control* control : std::initializer_list<const Control*>{&label, &edit, &button}) {
    SCOPED_TRACE(control->name());
    // The first pass builds the markup after the change and the second takes it from the cache;
    // the escaped text must stand in both.
    for (int render = 0; render < 2; ++render) {
      const std::string html = RenderOf(*control);
      EXPECT_THAT(html, HasSubstr(escaped));
      EXPECT_THAT(html, Not(HasSubstr("<script")));
    }
  }
  RowsSource source;
  source.rows.push_back({hostile});
  DataGrid grid("g");
  grid.set_columns({DataColumn(hostile, "a"), EventColumn(GridColumnKind::kButton, "(#a)")});
  // The handler is what turns the cell into a button element, which the class check below looks
  // for.
  grid.on_async_button_click = [](int, int) {};
  grid.set_data_source(&source);
  grid.ReadForm(FormValues::Parse("g%24find=%3Cscript%3E"));
  for (int render = 0; render < 2; ++render) {
    const std::string html = RenderGrid(grid);
    EXPECT_THAT(html, HasSubstr("<th>" + escaped + "</th>"));
    EXPECT_THAT(html, HasSubstr("<td>" + escaped + "</td>"));
    EXPECT_THAT(html, HasSubstr("class=\"wr-cell-button\">" + escaped + "</button>"));
    EXPECT_THAT(html, HasSubstr("value=\"&lt;script&gt;\""));
    EXPECT_THAT(html, Not(HasSubstr("<script")));
  }
}

}  // namespace
}  // namespace web
