/*
 * Adapts the session's report store to the grid's data source interface. Field names become column
 * indexes, and the store's search timeout becomes the grid's. Rows and SharedRows read a page
 * along the same path, while Find asks the store for the position of a match.
 */
#include "pages/report_grid_source.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "db/task_search.h"

namespace pages {

int ReportGridSource::RowCount() {
  // A count beyond the range of int is capped instead of turning negative.
  return static_cast<int>(std::min<std::size_t>(store_.RowCount(), std::numeric_limits<int>::max()));
}

std::vector<web::GridDataSource::Row> ReportGridSource::Rows(const std::vector<std::string>& fields, int offset,
                                                             int limit) {
  // Copies the shared rows, for a caller that needs a vector of its own.
  return *SharedRows(fields, offset, limit);
}

std::shared_ptr<const std::vector<web::GridDataSource::Row>> ReportGridSource::SharedRows(
    const std::vector<std::string>& fields, int offset, int limit) {
  static const auto kNone = std::make_shared<const std::vector<Row>>();
  if (offset < 0 || limit <= 0) return kNone;
  std::vector<std::size_t> columns;
  columns.reserve(fields.size());
  for (const std::string& field : fields) columns.push_back(app::TaskColumnIndex(field));
  std::shared_ptr<const db::TaskPage> page =
      store_.SharedPage(static_cast<std::size_t>(offset), static_cast<std::size_t>(limit), columns);
  // The page's rows are the grid's rows: shared with the page, not copied.
  static_assert(std::is_same_v<decltype(page->rows), std::vector<Row>>);
  // The aliasing constructor points at page->rows but shares ownership of the whole page, which
  // therefore lives as long as its rows are held.
  return std::shared_ptr<const std::vector<Row>>(page, &page->rows);
}

std::optional<int> ReportGridSource::Find(const std::vector<std::string>& fields, std::string_view text, int from) {
  std::vector<std::size_t> columns;
  for (const std::string& field : fields) {
    const std::size_t index = db::TaskColumnIndex(field);
    // An index at or past the schema's size names no column and is left out of the search.
    if (index < db::kTaskSchema.size()) columns.push_back(index);
  }
  try {
    std::optional<std::size_t> found = store_.Find(columns, text, static_cast<std::size_t>(std::max(from, 0)));
    // A match at a position that int cannot hold counts as not found.
    if (!found || *found > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(*found);
  } catch (const db::TaskSearchTimeout& timeout) {
    throw web::GridFindTimeout(timeout.what());
  }
}

}  // namespace pages
