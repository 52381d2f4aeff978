#pragma once
// The report grid's rows for a one-pass export: each task read once from the
// store's walk, each cell's text handed out as a view of the row just read,
// exactly as the grid's CellText gives it ("&nbsp;" for an empty text, a text
// longer than a worksheet cell holds cut to it).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/report_store.h"
#include "web/data_grid.h"
#include "xls/export/web_grid.h"

namespace pages {

class ReportRowStream : public xls::exporter::GridRowStream {
 public:
  // `columns` must outlive the stream. Opens the store's walk over the
  // fields the columns show; Opened() is false when the store has none.
  ReportRowStream(const std::vector<web::GridColumn>& columns, const app::ReportStore& store);

  bool Opened() const { return walk_ != nullptr; }
  bool Next() override;
  std::string_view Text(int column) override;

 private:
  // A grid column: the walked column of its field, or its template.
  struct Source {
    std::optional<std::size_t> walked;  // place in the walk's columns
    std::size_t schema_index = 0;       // its column in db::kTaskSchema
  };

  std::string_view FieldText(const Source& source);
  std::string_view TemplateText(std::size_t column);
  std::size_t Walked(std::size_t schema_index);

  const std::vector<web::GridColumn>& columns_;
  std::vector<std::size_t> walk_columns_;  // db::kTaskSchema indexes, in the walk's order
  std::vector<Source> sources_;
  std::unique_ptr<db::TaskWalk> walk_;
  std::array<char, 24> number_{};  // an id's digits
  std::string owned_;              // a text built for the current cell
};

}  // namespace pages
