/*
 * Assembles the report grid's columns by place number. The task's own fields take their places
 * from db::kTaskSchema; the link and the button take theirs from kTemplatedColumns and are laid
 * over the result last. The report page addresses cells by these numbers, so moving a column
 * affects it too.
 */
#include "pages/report_columns.h"

#include <string>

#include "db/task_schema.h"

namespace pages {
namespace {

// The grid's own columns between the task's: the link and the button.
struct TemplatedColumn {
  int place;
  web::GridColumnKind kind;
  const char* text;
};
constexpr TemplatedColumn kTemplatedColumns[] = {
    {5, web::GridColumnKind::kLink, "详细信息"},
    {6, web::GridColumnKind::kButton, "测试"},
};

web::GridColumn TaskGridColumn(const db::TaskColumn& task_column) {
  web::GridColumn column;
  column.title = std::string(task_column.caption);
  column.field = std::string(task_column.name);
  column.width = task_column.grid_width;
  column.visible = task_column.grid_visible;
  // The date's title stands over both header rows of the grid.
  column.title_spans_header_rows = task_column.name == "sdate";
  return column;
}

}  // namespace

std::vector<web::GridColumn> ReportGridColumns() {
  std::vector<web::GridColumn> columns(std::size(kTemplatedColumns));
  for (const db::TaskColumn& task_column : db::kTaskSchema) {
    if (task_column.grid_place < 0) continue;
    const auto place = static_cast<std::size_t>(task_column.grid_place);
    // Places may come in any order, so the vector grows on demand: at size 2, a place of 4 resizes
    // it to 5.
    if (columns.size() <= place) columns.resize(place + 1);
    columns[place] = TaskGridColumn(task_column);
  }
  for (const TemplatedColumn& templated : kTemplatedColumns) {
    // The subscript is unchecked: the schema must have a column at place 6 or beyond for the
    // vector to reach both templated places.
    web::GridColumn& column = columns[static_cast<std::size_t>(templated.place)];
    column.kind = templated.kind;
    column.text_template = templated.text;
    column.width = 80;
  }
  return columns;
}

}  // namespace pages
