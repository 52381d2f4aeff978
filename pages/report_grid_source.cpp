#include "pages/report_grid_source.h"

#include <algorithm>
#include <limits>

#include "db/task_search.h"

namespace pages {

int ReportGridSource::RowCount() {
  return static_cast<int>(std::min<std::size_t>(store_.RowCount(), std::numeric_limits<int>::max()));
}

std::vector<web::GridDataSource::Row> ReportGridSource::Rows(const std::vector<std::string>& fields, int offset,
                                                             int limit) {
  std::vector<Row> rows;
  if (offset < 0 || limit <= 0) return rows;
  std::vector<std::size_t> columns;
  columns.reserve(fields.size());
  for (const std::string& field : fields) columns.push_back(app::TaskColumnIndex(field));
  std::vector<app::Task> tasks = store_.Rows(static_cast<std::size_t>(offset), static_cast<std::size_t>(limit));
  rows.reserve(tasks.size());
  for (app::Task& task : tasks) {
    Row row;
    row.reserve(columns.size());
    // A field the grid names twice reads the same text twice; only the last
    // reading may take the text away.
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const bool again = std::find(columns.begin() + i + 1, columns.end(), columns[i]) != columns.end();
      row.push_back(again ? task.FieldTextAt(columns[i]) : task.TakeFieldTextAt(columns[i]));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<int> ReportGridSource::Find(const std::vector<std::string>& fields, std::string_view text, int from) {
  std::vector<std::size_t> columns;
  for (const std::string& field : fields) {
    const std::size_t index = db::TaskColumnIndex(field);
    if (index < db::kTaskSchema.size()) columns.push_back(index);
  }
  try {
    std::optional<std::size_t> found = store_.Find(columns, text, static_cast<std::size_t>(std::max(from, 0)));
    if (!found || *found > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(*found);
  } catch (const db::TaskSearchTimeout& timeout) {
    throw web::GridFindTimeout(timeout.what());
  }
}

}  // namespace pages
