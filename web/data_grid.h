#pragma once
// The data-bound grid: shows the rows of a GridDataSource a page at a time
// with a pager and a find box above them, and raises link and button events
// with the page-relative row. It holds at most the one page of rows that the
// user was last shown.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "web/control.h"
#include "web/grid_data_source.h"

namespace web {

enum class GridAlignment { kLeft, kRight, kCenter };
enum class GridColumnKind { kData, kLink, kButton };

// One column of the grid. The column list is public so that an exporter can
// walk the same columns the user sees.
struct GridColumn {
  std::string title;
  std::string field;          // data field; empty for a link or button column
  GridColumnKind kind = GridColumnKind::kData;
  // Text of a column without a field; "(#name)" is replaced by field name's text.
  std::string text_template;
  int width = 0;              // pixels; 0 sizes to the content
  bool visible = true;
  bool title_spans_header_rows = false;
  std::string color;          // background "#rrggbb"; empty for none
  Font font;
  GridAlignment alignment = GridAlignment::kLeft;
  bool has_editor = false;    // the grid never edits in place
};

using GridCellHandler = std::function<void(int column, int row)>;

// The text a column shows for one row: its field's text, or for a column
// without a field its template with each "(#name)" replaced by that field's
// text. `field_text` gives a field's text by name.
std::string GridCellText(const GridColumn& column, const std::function<std::string(std::string_view)>& field_text);

class DataGrid : public Control {
 public:
  static constexpr int kDefaultRowsPerPage = 20;
  static constexpr int kDefaultMaxPageLinks = 10;

  explicit DataGrid(std::string name);

  const std::vector<GridColumn>& columns() const { return columns_; }
  void set_columns(std::vector<GridColumn> columns);
  // The source is owned elsewhere (by the session); nullptr shows no rows.
  void set_data_source(GridDataSource* source) { source_ = source; }
  GridDataSource* data_source() const { return source_; }

  int rows_per_page() const { return rows_per_page_; }
  void set_rows_per_page(int rows) { Set(rows_per_page_, rows > 0 ? rows : 1); }
  void set_max_page_links(int links) { Set(max_page_links_, links > 0 ? links : 1); }
  void set_find_hint(std::string hint) { Set(find_hint_, std::move(hint)); }
  // Pager captions: first, previous, next, last.
  void set_pager_captions(std::string first, std::string previous, std::string next, std::string last);

  // 0-based page shown; the row selected (0-based over the whole query, -1 none).
  int page() const { return page_; }
  int selected_row() const { return selected_row_; }
  int page_count() const;

  // The text column `column` shows in row `row` of the page the user was
  // shown (row 0 is the page's first row); empty past the last row.
  std::string GetCellValues(int column, int row) const;
  // The text a column shows for one row of field texts (in the order of fields()).
  std::string CellText(const GridColumn& column, const GridDataSource::Row& row) const;
  // The fields that the columns need, in the order rows are read with.
  const std::vector<std::string>& fields() const { return fields_; }

  // Moves to a page (clamped) and reads it.
  void GoToPage(int page);
  // Reads the current page again (after the query changed).
  void Refresh();

  GridCellHandler on_async_link_click;
  GridCellHandler on_async_button_click;
  // Called when a find ran out of its time (the source threw GridFindTimeout).
  std::function<void()> on_find_timeout;

  void BeforeRender() override;
  void ReadForm(const FormValues& form) override;
  bool Dispatch(std::string_view event, const std::vector<std::string>& args) override;

 protected:
  void RenderControl(HtmlWriter& out, const RenderOptions& options) const override;
  std::string_view CssKind() const override { return "wr-grid"; }

 private:
  void UpdateFields();
  void LoadPage();
  void Find();
  // Everything before the rows: the pager, the find box, the column heads.
  void WriteHead(HtmlWriter& out) const;
  void RenderPager(HtmlWriter& out) const;
  void RenderRows(HtmlWriter& out) const;
  // The cells of row `row` written with `row_text` for the row number and
  // `text_of(column)` for each column's text.
  template <typename TextOf>
  void WriteCells(HtmlWriter& out, std::string_view row_text, TextOf&& text_of) const;
  // The markup of a row's cells cut where the row number and the texts go.
  struct RowPiece {
    std::string markup;
    int column = -1;  // the column whose text follows, -1 for the row number, -2 for none
  };
  const std::vector<RowPiece>& RowPieces() const;
  // The text `columns_[column]` shows in `row`: the row's own text where the
  // column shows one field, else the template filled in.
  std::string_view CellTextOf(std::size_t column, const GridDataSource::Row& row, std::string& scratch) const;

  std::vector<GridColumn> columns_;
  std::vector<std::string> fields_;
  // Per column, as fields_ was last worked out: the index of its field in
  // fields_, kFixedText for a template without placeholders, kFilledTemplate
  // for one with them.
  static constexpr int kFixedText = -1;
  static constexpr int kFilledTemplate = -2;
  std::vector<int> column_sources_;
  GridDataSource* source_ = nullptr;
  int rows_per_page_ = kDefaultRowsPerPage;
  int max_page_links_ = kDefaultMaxPageLinks;
  std::string find_hint_ = "Find";
  std::string caption_first_ = "First", caption_previous_ = "Prev", caption_next_ = "Next", caption_last_ = "Last";

  int page_ = 0;
  int selected_row_ = -1;
  std::string find_text_;
  // The page of rows last read; the user clicks on what was rendered from it.
  int row_count_ = 0;
  int loaded_page_ = -1;
  // Shared with the source that may keep them (see GridDataSource::SharedRows).
  std::shared_ptr<const std::vector<GridDataSource::Row>> page_rows_;
  const std::vector<GridDataSource::Row>& page_rows() const;

  // RowPieces() as built for this version, page and handlers.
  mutable std::vector<RowPiece> row_pieces_;
  mutable std::uint64_t row_pieces_version_ = 0;
  mutable std::uint64_t row_pieces_key_ = ~std::uint64_t{0};
};

}  // namespace web
