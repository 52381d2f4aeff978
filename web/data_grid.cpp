#include "web/data_grid.h"

#include <algorithm>
#include <charconv>

namespace web {
namespace {

constexpr std::string_view kPlaceholderOpen = "(#";

std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number that fits an int: "12x" stops early, and empty or too large
  // input sets an error, so each gives nullopt.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Field names used as "(#name)" placeholders in a template, in order.
std::vector<std::string> PlaceholderFields(std::string_view text) {
  std::vector<std::string> names;
  for (std::size_t pos = 0; (pos = text.find(kPlaceholderOpen, pos)) != std::string_view::npos;) {
    std::size_t close = text.find(')', pos + kPlaceholderOpen.size());
    // An opening without a closing bracket ends the scan; GridCellText stops at the same point and
    // shows the remainder as plain text.
    if (close == std::string_view::npos) break;
    names.emplace_back(text.substr(pos + kPlaceholderOpen.size(), close - pos - kPlaceholderOpen.size()));
    pos = close + 1;
  }
  return names;
}

std::string_view AlignmentCss(GridAlignment alignment) {
  switch (alignment) {
    case GridAlignment::kRight: return "text-align:right";
    case GridAlignment::kCenter: return "text-align:center";
    case GridAlignment::kLeft: break;
  }
  return {};
}

}  // namespace

DataGrid::DataGrid(std::string name) : Control(std::move(name)) {}

void DataGrid::set_pager_captions(std::string first, std::string previous, std::string next, std::string last) {
  Set(caption_first_, std::move(first));
  Set(caption_previous_, std::move(previous));
  Set(caption_next_, std::move(next));
  Set(caption_last_, std::move(last));
}

void DataGrid::set_columns(std::vector<GridColumn> columns) {
  columns_ = std::move(columns);
  UpdateFields();
  Changed();
}

// Rounds up: 41 rows at 20 a page give (41 + 19) / 20 = 3. An empty source still counts as one
// page, so the clamp in LoadPage has a valid range.
int DataGrid::page_count() const { return std::max(1, (row_count_ + rows_per_page_ - 1) / rows_per_page_); }

// Columns with field "id" and template "(#name) (#id)" give fields_ {id, name} and column_sources_
// {0, kFilledTemplate}. One source is pushed per column, hidden ones included, so column_sources_
// shares its indexes with columns_.
void DataGrid::UpdateFields() {
  fields_.clear();
  column_sources_.clear();
  // Gives the field's index in fields_, adding it only the first time, so a field used by several
  // columns is requested once.
  auto add = [this](const std::string& field) {
    auto it = std::find(fields_.begin(), fields_.end(), field);
    if (it != fields_.end()) return static_cast<int>(it - fields_.begin());
    fields_.push_back(field);
    return static_cast<int>(fields_.size() - 1);
  };
  for (const GridColumn& column : columns_) {
    if (!column.field.empty()) {
      column_sources_.push_back(add(column.field));
      continue;
    }
    std::vector<std::string> names = PlaceholderFields(column.text_template);
    for (const std::string& name : names) {
      // An empty placeholder "(#)" asks for no field, yet the template still counts as filled so
      // that CellText replaces it with nothing.
      if (!name.empty()) add(name);
    }
    column_sources_.push_back(names.empty() ? kFixedText : kFilledTemplate);
  }
}

const std::vector<GridDataSource::Row>& DataGrid::page_rows() const {
  static const std::vector<GridDataSource::Row> kNone;
  return page_rows_ ? *page_rows_ : kNone;
}

void DataGrid::LoadPage() {
  page_rows_.reset();
  row_count_ = source_ ? std::max(0, source_->RowCount()) : 0;
  page_ = std::clamp(page_, 0, page_count() - 1);
  if (source_ && row_count_ > 0) page_rows_ = source_->SharedRows(fields_, page_ * rows_per_page_, rows_per_page_);
  if (page_rows_ && page_rows_->size() > static_cast<std::size_t>(rows_per_page_)) {
    page_rows_ = std::make_shared<const std::vector<GridDataSource::Row>>(page_rows_->begin(),
                                                                          page_rows_->begin() + rows_per_page_);
  }
  loaded_page_ = page_;
}

// Only the lower bound is checked here; LoadPage brings a number past the end down to the last
// page.
void DataGrid::GoToPage(int page) {
  page_ = std::max(0, page);
  LoadPage();
}

void DataGrid::Refresh() { LoadPage(); }

std::string GridCellText(const GridColumn& column, const std::function<std::string(std::string_view)>& field_text) {
  if (!column.field.empty()) return field_text(column.field);
  std::string text;
  std::string_view rest = column.text_template;
  for (std::size_t pos; (pos = rest.find(kPlaceholderOpen)) != std::string_view::npos;) {
    std::size_t close = rest.find(')', pos + kPlaceholderOpen.size());
    if (close == std::string_view::npos) break;
    text += rest.substr(0, pos);
    text += field_text(rest.substr(pos + kPlaceholderOpen.size(), close - pos - kPlaceholderOpen.size()));
    // Scanning goes on after the bracket, so text taken from a field is not itself searched for
    // placeholders.
    rest = rest.substr(close + 1);
  }
  text += rest;
  return text;
}

// Expects the row in the order of fields_. A field that is not listed, or a row too short to hold
// it, gives empty text.
std::string DataGrid::CellText(const GridColumn& column, const GridDataSource::Row& row) const {
  return GridCellText(column, [&](std::string_view field) -> std::string {
    auto it = std::find(fields_.begin(), fields_.end(), field);
    std::size_t index = static_cast<std::size_t>(it - fields_.begin());
    return it != fields_.end() && index < row.size() ? row[index] : std::string{};
  });
}

std::string DataGrid::GetCellValues(int column, int row) const {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return {};
  if (row < 0 || row >= static_cast<int>(page_rows().size())) return {};
  return CellText(columns_[column], page_rows()[row]);
}

void DataGrid::BeforeRender() { LoadPage(); }

void DataGrid::ReadForm(const FormValues& form) {
  if (auto text = form.Get(name() + "$find")) Set(find_text_, std::move(*text));
}

void DataGrid::Find() {
  if (find_text_.empty() || !source_) return;
  std::vector<std::string> searched;
  for (const GridColumn& column : columns_) {
    if (column.visible && !column.field.empty()) searched.push_back(column.field);
  }
  std::optional<int> found;
  try {
    // From the row after the current one to the end, then from the top.
    found = source_->Find(searched, find_text_, selected_row_ + 1);
    if (!found && selected_row_ >= 0) {
      found = source_->Find(searched, find_text_, 0);
      if (found && *found > selected_row_) found.reset();
    }
  } catch (const GridFindTimeout&) {
    if (on_find_timeout) on_find_timeout();
    return;
  }
  if (!found) return;
  selected_row_ = *found;
  page_ = *found / rows_per_page_;
  LoadPage();
}

bool DataGrid::Dispatch(std::string_view event, const std::vector<std::string>& args) {
  if (event == "page") {
    auto target = args.empty() ? std::nullopt : ParseInt(args[0]);
    if (!target) return false;
    GoToPage(*target);
    return true;
  }
  if (event == "find") {
    Find();
    return true;
  }
  if (event == "link" || event == "button") {
    if (args.size() < 3) return false;
    auto column = ParseInt(args[0]), row = ParseInt(args[1]), page = ParseInt(args[2]);
    if (!column || !row || !page || *column < 0 || *column >= static_cast<int>(columns_.size())) return false;
    // The click names the page it was made on: another tab of the session may
    // have moved the grid since, so go back to that page's rows.
    if (*page != page_ || loaded_page_ != page_) {
      page_ = std::max(0, *page);
      LoadPage();
    }
    if (*row < 0 || *row >= static_cast<int>(page_rows().size())) return false;
    selected_row_ = page_ * rows_per_page_ + *row;
    const GridCellHandler& handler = event == "link" ? on_async_link_click : on_async_button_click;
    if (handler) handler(*column, *row);
    return true;
  }
  return false;
}

void DataGrid::RenderPager(HtmlWriter& out) const {
  int count = page_count();
  auto page_button = [&](std::string_view caption, int target, bool enabled, std::string_view extra_class) {
    std::string event = EventValue(name(), "page", {std::to_string(target)});
    std::string classes = "wr-pg";
    if (!extra_class.empty()) classes += " " + std::string(extra_class);
    out.Element("button",
                {{"type", "submit"},
                 {"name", kEventField},
                 {"value", event},
                 {"class", classes},
                 {enabled ? "" : "disabled", ""}},
                caption);
  };
  out.Open("span", {{"class", "wr-pager"}});
  page_button(caption_first_, 0, page_ > 0, "wr-pg-first");
  page_button(caption_previous_, page_ - 1, page_ > 0, "wr-pg-prev");
  int links = std::min(max_page_links_, count);
  // Centres the window on the current page and keeps it inside the range. With 30 pages and 10
  // links, page 12 gives first 7, and page 28 gives 23, pulled back to 20 so that ten links
  // remain.
  int first = std::clamp(page_ - links / 2, 0, count - links);
  for (int p = first; p < first + links; ++p) {
    if (p == page_) {
      out.Element("span", {{"class", "wr-pg wr-pg-cur"}}, std::to_string(p + 1));
    } else {
      page_button(std::to_string(p + 1), p, true, "wr-pg-num");
    }
  }
  page_button(caption_next_, page_ + 1, page_ + 1 < count, "wr-pg-next");
  page_button(caption_last_, count - 1, page_ + 1 < count, "wr-pg-last");
  out.Close("span");

  std::string find_field = name() + "$find";
  std::string find_button = name() + "_findbtn";
  out.Open("span", {{"class", "wr-find"}});
  out.Void("input", {{"id", name() + "_find"},
                     {"name", find_field},
                     {"type", "search"},
                     {"value", find_text_},
                     {"placeholder", find_hint_},
                     {"title", find_hint_},
                     {"data-wr-enter", find_button}});
  out.Element("button",
              {{"id", find_button},
               {"type", "submit"},
               {"name", kEventField},
               {"value", EventValue(name(), "find")},
               {"class", "wr-find-go"},
               {"title", find_hint_}},
              "\xC2\xBB");
  out.Close("span");
}

void DataGrid::RenderControl(HtmlWriter& out, const RenderOptions&) const {
  // The pager shows the page and the page count; the handlers decide the
  // buttons' kind, and are assigned directly.
  const std::uint64_t key = (static_cast<std::uint64_t>(page_) << 32 | static_cast<std::uint32_t>(page_count())) << 2 |
                            (on_async_link_click ? 2u : 0u) | (on_async_button_click ? 1u : 0u);
  out.Raw(Fragment(key, [&](HtmlWriter& fragment) { WriteHead(fragment); }));
  RenderRows(out);
  out.Raw("</table></div></div>");
}

void DataGrid::WriteHead(HtmlWriter& out) const {
  const Box box = MakeBox();
  // The grid grows with its rows rather than scrolling inside a fixed height.
  std::string style = "left:" + std::to_string(left()) + "px;top:" + std::to_string(top()) + "px";
  if (width() > 0) style += ";width:" + std::to_string(width()) + "px";
  out.Open("div", {{"id", name()}, {"class", box.classes}, {"style", style}, {box.hidden ? "hidden" : "", ""}});
  out.Open("div", {{"class", "wr-grid-ctl"}});
  RenderPager(out);
  out.Close("div");

  out.Open("div", {{"class", "wr-grid-scroll"}});
  out.Open("table", {{"class", "wr-grid-table"}});
  out.Open("colgroup");
  for (const GridColumn& column : columns_) {
    if (!column.visible) continue;
    std::string width = column.width > 0 ? "width:" + std::to_string(column.width) + "px" : std::string{};
    out.Void("col", {{width.empty() ? "" : "style", width}});
  }
  out.Close("colgroup");
  out.Open("thead").Open("tr");
  for (const GridColumn& column : columns_) {
    if (column.visible) out.Element("th", {}, column.title);
  }
  out.Close("tr").Close("thead");
}

// The result may point into scratch, so it holds only until the next call with the same string;
// RenderRows writes each cell out before asking for the next. Columns added since the last
// UpdateFields fall back to CellText, which works from the column itself.
std::string_view DataGrid::CellTextOf(std::size_t column, const GridDataSource::Row& row,
                                      std::string& scratch) const {
  const int source = column < column_sources_.size() ? column_sources_[column] : kFilledTemplate;
  if (source >= 0) return static_cast<std::size_t>(source) < row.size() ? std::string_view(row[source]) : "";
  if (source == kFixedText) return columns_[column].text_template;
  scratch = CellText(columns_[column], row);
  return scratch;
}

template <typename TextOf>
void DataGrid::WriteCells(HtmlWriter& out, std::string_view row_text, TextOf&& text_of) const {
  const std::string page_text = std::to_string(page_);
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const GridColumn& column = columns_[c];
    if (!column.visible) continue;
    std::string cell_style(AlignmentCss(column.alignment));
    if (!column.color.empty()) cell_style += (cell_style.empty() ? "" : ";") + std::string("background-color:") + column.color;
    out.Open("td", {{cell_style.empty() ? "" : "style", cell_style}});
    const bool link = column.kind == GridColumnKind::kLink;
    const GridCellHandler& handler = link ? on_async_link_click : on_async_button_click;
    if (column.kind != GridColumnKind::kData && handler) {
      const std::string event = EventValue(name(), link ? "link" : "button", {std::to_string(c), row_text, page_text});
      out.Element("button",
                  {{"type", "submit"},
                   {"name", kEventField},
                   {"value", event},
                   {"class", link ? "wr-cell-link" : "wr-cell-button"}},
                  text_of(c));
    } else {
      out.Text(text_of(c));
    }
    out.Close("td");
  }
}

namespace {

// Stand for the row number and a cell's text while a row's markup is cut
// into pieces: the rest of that markup is the grid's own (its name, classes
// and column numbers), which holds neither.
constexpr char kRowMark = '\x01';
constexpr char kTextMark = '\x02';

}  // namespace

const std::vector<DataGrid::RowPiece>& DataGrid::RowPieces() const {
  const std::uint64_t key = static_cast<std::uint64_t>(page_) << 2 | (on_async_link_click ? 2u : 0u) |
                            (on_async_button_click ? 1u : 0u);
  if (row_pieces_version_ == version() && row_pieces_key_ == key) return row_pieces_;
  // One row written with marks, then cut at them; a fixed text is put into
  // its piece escaped, as the writer would have written it.
  std::vector<int> text_columns;
  HtmlWriter marked;
  WriteCells(marked, std::string_view(&kRowMark, 1), [&](std::size_t c) -> std::string_view {
    text_columns.push_back(static_cast<int>(c));
    return std::string_view(&kTextMark, 1);
  });
  row_pieces_.clear();
  std::size_t next_text = 0;
  RowPiece piece;
  for (char ch : marked.str()) {
    const bool text_mark = ch == kTextMark && next_text < text_columns.size();
    if (ch != kRowMark && !text_mark) {
      piece.markup += ch;
      continue;
    }
    if (text_mark && column_sources_[text_columns[next_text]] == kFixedText) {
      piece.markup += HtmlEscape(columns_[text_columns[next_text++]].text_template);
      continue;
    }
    piece.column = ch == kRowMark ? -1 : text_columns[next_text++];
    row_pieces_.push_back(std::move(piece));
    piece = RowPiece{};
  }
  piece.column = -2;
  row_pieces_.push_back(std::move(piece));
  row_pieces_version_ = version();
  row_pieces_key_ = key;
  return row_pieces_;
}

void DataGrid::RenderRows(HtmlWriter& out) const {
  out.Raw("<tbody>");
  const std::vector<RowPiece>& pieces = RowPieces();
  std::string scratch;
  const std::vector<GridDataSource::Row>& rows = page_rows();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const int absolute = page_ * rows_per_page_ + static_cast<int>(r);
    const bool even = r % 2 == 0;
    if (absolute == selected_row_) {
      out.Raw(even ? "<tr class=\"wr-band0 wr-sel\">" : "<tr class=\"wr-band1 wr-sel\">");
    } else {
      out.Raw(even ? "<tr class=\"wr-band0\">" : "<tr class=\"wr-band1\">");
    }
    for (const RowPiece& piece : pieces) {
      out.Raw(piece.markup);
      if (piece.column == -1) {
        out.Number(static_cast<long long>(r));
      } else if (piece.column >= 0) {
        out.Text(CellTextOf(static_cast<std::size_t>(piece.column), rows[r], scratch));
      }
    }
    out.Raw("</tr>");
  }
  out.Raw("</tbody>");
}

}  // namespace web
