#pragma once
// The task table zhoubao, defined once: every column with its SQL name, its
// type on each database, its caption and its place in the report grid and in
// the export. The table's DDL, the statements' column lists, the report
// grid's columns and the export's columns are all made from this table.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database_url.h"

namespace soci {
class session;
}

namespace db {

// How a column's value is read: an integer id, a text, or a 0/1 flag.
enum class TaskValueKind { kId, kText, kFlag };

struct TaskColumn {
  std::string_view name;         // SQL name
  TaskValueKind kind;
  std::string_view sqlite_type;  // the column's definition after its name
  std::string_view mysql_type;
  std::string_view caption;      // the grid's and the export's column title; "" when not shown
  int grid_place;                // position among the grid's columns; -1 when not shown
  int grid_width;                // pixels; 0: as wide as it needs
  bool grid_visible;             // shown in the page (hidden ones are still exported)
};

// The columns of zhoubao in table order.
inline constexpr std::array<TaskColumn, 11> kTaskSchema = {{
    {"id", TaskValueKind::kId, "INTEGER PRIMARY KEY AUTOINCREMENT", "INT NOT NULL AUTO_INCREMENT PRIMARY KEY", "序号", 0, 40, true},
    {"sdate", TaskValueKind::kText, "TEXT", "VARCHAR(32)", "日期", 1, 0, true},
    {"sfabr", TaskValueKind::kText, "TEXT", "VARCHAR(255)", "", -1, 0, false},
    {"xiangmmc", TaskValueKind::kText, "TEXT", "TEXT", "项目名称", 3, 0, true},
    {"jiesr", TaskValueKind::kText, "TEXT", "VARCHAR(255)", "经手人", 2, 80, true},
    {"chulfs", TaskValueKind::kText, "TEXT", "TEXT", "处理方式", 4, 0, true},
    {"houxjh", TaskValueKind::kText, "TEXT", "TEXT", "后续计划", 8, 0, false},
    {"haos", TaskValueKind::kText, "TEXT", "VARCHAR(255)", "耗时", 7, 0, false},
    {"wentigl", TaskValueKind::kText, "TEXT", "VARCHAR(255)", "", -1, 0, false},
    {"sfgd", TaskValueKind::kFlag, "INTEGER DEFAULT 0", "TINYINT(1) DEFAULT 0", "", -1, 0, false},
    {"sfwc", TaskValueKind::kFlag, "INTEGER DEFAULT 0", "TINYINT(1) DEFAULT 0", "", -1, 0, false},
}};

// The position of `name` in kTaskSchema; kTaskSchema.size() for an unknown name.
std::size_t TaskColumnIndex(std::string_view name);

// CREATE TABLE IF NOT EXISTS zhoubao (...) for `backend`.
std::string TaskTableDdl(Backend backend);

// "a, b, c": the SQL names of the columns at `indexes` of kTaskSchema.
std::string TaskColumnList(const std::vector<std::size_t>& indexes);

// The columns the database's zhoubao has, in table order.
std::vector<std::string> ActualTaskColumns(soci::session& sql, Backend backend);

// What differs between the database's zhoubao and kTaskSchema, one line per
// column ("extra column x", "missing column y", "column z out of place");
// empty when they agree.
std::vector<std::string> TaskTableMismatches(const std::vector<std::string>& actual);

}  // namespace db
