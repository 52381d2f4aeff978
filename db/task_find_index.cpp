#include "db/task_find_index.h"

#include <soci/soci.h>
#include <spdlog/spdlog.h>

#include "db/task_schema.h"

namespace db {
namespace {

// "p.a, p.b": the index's columns, each prefixed with `prefix`.
std::string IndexedValues(const std::string& prefix) {
  std::string list;
  for (std::size_t index : TaskFindIndexColumns()) {
    if (!list.empty()) list += ", ";
    list += prefix + std::string(kTaskSchema[index].name);
  }
  return list;
}

std::string IndexedNames() { return IndexedValues(""); }

// The index reads its texts from zhoubao itself (external content), so the
// texts are stored once; each change hands it the old and the new values.
std::vector<std::string> IndexStatements() {
  const std::string names = IndexedNames();
  const std::string add = "INSERT INTO zhoubao_find (rowid, " + names + ") VALUES (new.id, " +
                          IndexedValues("new.") + ");";
  const std::string remove = "INSERT INTO zhoubao_find (zhoubao_find, rowid, " + names + ") VALUES ('delete', old.id, " +
                             IndexedValues("old.") + ");";
  return {
      "CREATE VIRTUAL TABLE IF NOT EXISTS zhoubao_find USING fts5(" + names +
          ", content='zhoubao', content_rowid='id', tokenize='trigram case_sensitive 0')",
      "CREATE TRIGGER IF NOT EXISTS zhoubao_find_insert AFTER INSERT ON zhoubao BEGIN " + add + " END",
      "CREATE TRIGGER IF NOT EXISTS zhoubao_find_delete AFTER DELETE ON zhoubao BEGIN " + remove + " END",
      "CREATE TRIGGER IF NOT EXISTS zhoubao_find_update AFTER UPDATE OF " + names + " ON zhoubao BEGIN " + remove +
          " " + add + " END",
      "CREATE INDEX IF NOT EXISTS zhoubao_ids ON zhoubao (id)",
  };
}

}  // namespace

const std::vector<std::size_t>& TaskFindIndexColumns() {
  static const std::vector<std::size_t> columns = [] {
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < kTaskSchema.size(); ++i) {
      if (kTaskSchema[i].grid_visible && kTaskSchema[i].grid_place >= 0) shown.push_back(i);
    }
    return shown;
  }();
  return columns;
}

void CreateTaskFindIndex(soci::session& sql) {
  soci::transaction transaction(sql);
  for (const std::string& statement : IndexStatements()) sql << statement;
  // Its table of document sizes has one row per task it holds.
  if (!HoldsEveryTask(sql, "zhoubao_find_docsize")) {
    spdlog::info("Building the find index of the tasks");
    sql << "INSERT INTO zhoubao_find (zhoubao_find) VALUES ('rebuild')";
    // A rebuild leaves the index in many segments, which the posts after it
    // would merge a piece at a time: every 64th post of a million tasks
    // paid 12-94 ms for it. Merged into one here, once.
    sql << "INSERT INTO zhoubao_find (zhoubao_find) VALUES ('optimize')";
  }
  transaction.commit();
}

std::string TaskFindIndexQuery(const std::vector<std::size_t>& columns, std::string_view text) {
  std::string query = "{";
  for (std::size_t index : columns) {
    if (query.size() > 1) query += ' ';
    query += kTaskSchema.at(index).name;
  }
  query += "} : \"";
  for (char c : text) {
    if (c == '"') query += '"';
    query += c;
  }
  return query + "\"";
}

bool HoldsEveryTask(soci::session& sql, const std::string& table) {
  long long tasks = 0;
  long long top = 0;
  long long held = 0;
  long long held_top = 0;
  // The table name is one of the fixed ones of the callers, never input.
  sql << "SELECT (SELECT COUNT(*) FROM zhoubao), (SELECT COALESCE(MAX(id), 0) FROM zhoubao), "
         "(SELECT COUNT(*) FROM " + table + "), (SELECT COALESCE(MAX(id), 0) FROM " + table + ")",
      soci::into(tasks), soci::into(top), soci::into(held), soci::into(held_top);
  return tasks == held && top == held_top;
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t length = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++length;
  }
  return length;
}

}  // namespace db
