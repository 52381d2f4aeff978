/*
 * Feeds an export one row at a time. The constructor works out which table columns the grid needs,
 * from its field columns and from the fields its templates name, and opens one walk over them;
 * Next() moves the walk on and Text() turns the current row's values into cell text. A view from
 * Text() may point into number_ or owned_, which later calls overwrite, so it must be used before
 * the next call.
 */
#include "pages/report_row_stream.h"

#include <algorithm>
#include <charconv>

#include "xls/export/cell_text_length.h"

namespace pages {
namespace {

// A text of at most this many bytes fits a cell whatever it holds: each
// UTF-16 unit of a cell takes at least one byte of UTF-8.
constexpr std::size_t kAlwaysFits = 32767;

}  // namespace

ReportRowStream::ReportRowStream(const std::vector<web::GridColumn>& columns, const app::ReportStore& store)
    : columns_(columns) {
  for (const web::GridColumn& column : columns_) {
    Source source;
    if (!column.field.empty()) {
      source.schema_index = db::TaskColumnIndex(column.field);
      // A field the schema does not know leaves walked unset, and Text() then answers with the
      // blank text.
      if (source.schema_index < db::kTaskSchema.size()) source.walked = Walked(source.schema_index);
    } else {
      // The fields a template names are walked too.
      web::GridCellText(column, [this](std::string_view field) {
        // Only the field names count in this pass, so the callback returns an empty text and the
        // built one is dropped.
        const std::size_t index = db::TaskColumnIndex(field);
        if (index < db::kTaskSchema.size()) Walked(index);
        return std::string();
      });
    }
    sources_.push_back(source);
  }
  walk_ = store.OpenWalk(walk_columns_);
}

// Adds a column on first sight and gives its place: schema indexes 5, 2, 5 get places 0, 1, 0, so
// a shared field is walked once.
std::size_t ReportRowStream::Walked(std::size_t schema_index) {
  auto found = std::find(walk_columns_.begin(), walk_columns_.end(), schema_index);
  if (found == walk_columns_.end()) found = walk_columns_.insert(walk_columns_.end(), schema_index);
  return static_cast<std::size_t>(found - walk_columns_.begin());
}

bool ReportRowStream::Next() { return walk_->Next(); }

std::string_view ReportRowStream::Text(int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= sources_.size()) return xls::exporter::kBlankCellText;
  const auto index = static_cast<std::size_t>(column);
  const Source& source = sources_[index];
  std::string_view text;
  if (source.walked) {
    text = FieldText(source);
  } else if (columns_[index].field.empty()) {
    text = TemplateText(index);
  }
  if (text.empty()) return xls::exporter::kBlankCellText;
  if (text.size() <= kAlwaysFits) return text;
  // Stored before the entry boxes were bounded: cut, as the grid's export does.
  owned_ = xls::exporter::CutToCellTextLength(std::string(text));
  return owned_;
}

std::string_view ReportRowStream::FieldText(const Source& source) {
  const db::TaskColumn& column = db::kTaskSchema[source.schema_index];
  switch (column.kind) {
    case db::TaskValueKind::kText: return walk_->Text(*source.walked);
    case db::TaskValueKind::kFlag: return walk_->Integer(*source.walked) != 0 ? "True" : "False";
    case db::TaskValueKind::kId: break;
  }
  const long long id = walk_->Integer(*source.walked);
  auto [end, ec] = std::to_chars(number_.data(), number_.data() + number_.size(), id);
  return std::string_view(number_.data(), static_cast<std::size_t>(end - number_.data()));
}

std::string_view ReportRowStream::TemplateText(std::size_t column) {
  owned_ = web::GridCellText(columns_[column], [this](std::string_view field) {
    const std::size_t index = db::TaskColumnIndex(field);
    if (index >= db::kTaskSchema.size()) return std::string();
    Source source;
    source.schema_index = index;
    source.walked = static_cast<std::size_t>(
        std::find(walk_columns_.begin(), walk_columns_.end(), index) - walk_columns_.begin());
    // Copied because a template's next id overwrites number_.
    return std::string(FieldText(source));
  });
  return owned_;
}

}  // namespace pages
