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
  return *SharedRows(fields, offset, limit);
}

std::shared_ptr<const std::vector<web::GridDataSource::Row>> ReportGridSource::SharedRows(
    const std::vector<std::string>& fields, int offset, int limit) {
  static const auto kNone = std::make_shared<const std::vector<Row>>();
  if (offset < 0 || limit <= 0) return kNone;
  std::shared_ptr<const std::vector<app::Task>> tasks =
      store_.SharedRows(static_cast<std::size_t>(offset), static_cast<std::size_t>(limit));
  if (tasks == made_from_ && fields == made_fields_) return made_rows_;
  std::vector<std::size_t> columns;
  columns.reserve(fields.size());
  for (const std::string& field : fields) columns.push_back(app::TaskColumnIndex(field));
  auto rows = std::make_shared<std::vector<Row>>();
  rows->reserve(tasks->size());
  for (const app::Task& task : *tasks) {
    Row& row = rows->emplace_back();
    row.reserve(columns.size());
    for (const std::size_t column : columns) row.push_back(task.FieldTextAt(column));
  }
  // Held with the rows, so that the same pointer always means the same tasks.
  made_from_ = std::move(tasks);
  made_fields_ = fields;
  made_rows_ = std::move(rows);
  return made_rows_;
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
