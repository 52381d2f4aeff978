#pragma once
// The columns of the report grid, shared by the page and the export.
#include <vector>

#include "web/data_grid.h"

namespace pages {

// 序号, 日期, 经手人, 项目名称, 处理方式, the "详细信息" link, the "测试"
// button, and the hidden 耗时 and 后续计划.
std::vector<web::GridColumn> ReportGridColumns();

}  // namespace pages
