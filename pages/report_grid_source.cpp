#include "pages/report_grid_source.h"

#include <algorithm>
#include <limits>

namespace pages {

int ReportGridSource::RowCount() {
  return static_cast<int>(std::min<std::size_t>(store_.RowCount(), std::numeric_limits<int>::max()));
}

std::vector<web::GridDataSource::Row> ReportGridSource::Rows(const std::vector<std::string>& fields, int offset,
                                                             int limit) {
  std::vector<Row> rows;
  if (offset < 0 || limit <= 0) return rows;
  for (const app::Task& task : store_.Rows(static_cast<std::size_t>(offset), static_cast<std::size_t>(limit))) {
    Row row;
    row.reserve(fields.size());
    for (const std::string& field : fields) row.push_back(task.FieldText(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<int> ReportGridSource::Find(const std::vector<std::string>& fields, std::string_view text, int from) {
  app::TaskCursor cursor = store_.OpenCursor();
  app::Task task;
  for (int index = 0; cursor.Next(task); ++index) {
    if (index < from) continue;
    for (const std::string& field : fields) {
      if (web::ContainsIgnoringCase(task.FieldText(field), text)) return index;
    }
  }
  return std::nullopt;
}

}  // namespace pages
