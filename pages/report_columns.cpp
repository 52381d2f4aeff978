/*
 * Builds the fixed list of the task grid's columns with two helpers, one for columns that show a
 * task field and one for columns that show a template text. The order is part of the contract,
 * since the report page reads cells by position.
 */
#include "pages/report_columns.h"

#include <string>

namespace pages {

std::vector<web::GridColumn> ReportGridColumns() {
  using web::GridColumn;
  using web::GridColumnKind;
  auto data = [](std::string title, std::string field, int width) {
    GridColumn column;
    column.title = std::move(title);
    column.field = std::move(field);
    column.width = width;
    return column;
  };
  // The field stays empty here, which is how the export tells a template column from a data
  // column.
  auto templated = [](GridColumnKind kind, std::string text) {
    GridColumn column;
    column.kind = kind;
    column.text_template = std::move(text);
    column.width = 80;
    return column;
  };
  // Positions in use elsewhere: 0 id, 1 sdate, 3 xiangmmc, 4 chulfs, 8 houxjh. A column added or
  // removed before one of them shifts it, and the report page's numbers must follow.
  std::vector<GridColumn> columns;
  columns.push_back(data("序号", "id", 40));
  columns.push_back(data("日期", "sdate", 0));
  columns.back().title_spans_header_rows = true;
  columns.push_back(data("经手人", "jiesr", 80));
  columns.push_back(data("项目名称", "xiangmmc", 0));
  columns.push_back(data("处理方式", "chulfs", 0));
  columns.push_back(templated(GridColumnKind::kLink, "详细信息"));
  columns.push_back(templated(GridColumnKind::kButton, "测试"));
  columns.push_back(data("耗时", "haos", 0));
  columns.back().visible = false;
  columns.push_back(data("后续计划", "houxjh", 0));
  columns.back().visible = false;
  return columns;
}

}  // namespace pages
