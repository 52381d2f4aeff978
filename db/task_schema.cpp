/*
 * Derives the SQL of the task table from kTaskSchema and compares a database's actual columns with
 * it. ActualTaskColumns lists the names in table order, and TaskTableMismatches takes that list,
 * where position matters as much as name.
 */
#include "db/task_schema.h"

#include <soci/soci.h>

#include <algorithm>

namespace db {

std::size_t TaskColumnIndex(std::string_view name) {
  std::size_t index = 0;
  while (index < kTaskSchema.size() && kTaskSchema[index].name != name) ++index;
  // An unknown name gives kTaskSchema.size(), which callers must test before indexing.
  return index;
}

std::string TaskTableDdl(Backend backend) {
  const bool mysql = backend == Backend::kMysql;
  std::string ddl = "CREATE TABLE IF NOT EXISTS zhoubao (";
  for (std::size_t i = 0; i < kTaskSchema.size(); ++i) {
    const TaskColumn& column = kTaskSchema[i];
    if (i > 0) ddl += ",";
    ddl += " ";
    ddl += column.name;
    ddl += " ";
    ddl += mysql ? column.mysql_type : column.sqlite_type;
  }
  // An existing table is left as it is, whatever its columns.
  ddl += mysql ? ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci" : ")";
  return ddl;
}

std::string TaskColumnList(const std::vector<std::size_t>& indexes) {
  std::string list;
  for (std::size_t index : indexes) {
    if (!list.empty()) list += ", ";
    // at() throws std::out_of_range for a position past the schema.
    list += kTaskSchema.at(index).name;
  }
  return list;
}

std::vector<std::string> ActualTaskColumns(soci::session& sql, Backend backend) {
  std::vector<std::string> names;
  std::string name;
  // Each fetch overwrites `name`, so it is declared before the statement bound to it. Both queries
  // sort by position, which the comparison needs.
  soci::statement st = backend == Backend::kMysql
                           ? (sql.prepare << "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                             "DATABASE() AND TABLE_NAME = 'zhoubao' ORDER BY ORDINAL_POSITION",
                              soci::into(name))
                           : (sql.prepare << "SELECT name FROM pragma_table_info('zhoubao') ORDER BY cid",
                              soci::into(name));
  st.execute();
  while (st.fetch()) names.push_back(name);
  return names;
}

// Names are compared exactly, so one differing only in case counts as both extra and missing. One
// column absent from the middle also puts every known column after it out of place: without
// position 3, the column of position 4 stands at 3.
std::vector<std::string> TaskTableMismatches(const std::vector<std::string>& actual) {
  std::vector<std::string> differences;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const std::size_t known = TaskColumnIndex(actual[i]);
    if (known == kTaskSchema.size()) {
      differences.push_back("extra column " + actual[i]);
    } else if (known != i) {
      differences.push_back("column " + actual[i] + " out of place");
    }
  }
  // The first pass sees only columns the table has; an empty `actual` is reported here, as every
  // column missing.
  for (const TaskColumn& column : kTaskSchema) {
    if (std::find(actual.begin(), actual.end(), column.name) == actual.end()) {
      differences.push_back("missing column " + std::string(column.name));
    }
  }
  return differences;
}

}  // namespace db
