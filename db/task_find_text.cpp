#include "db/task_find_text.h"

#include <soci/soci.h>
#include <spdlog/spdlog.h>

#include <limits>
#include <optional>
#include <vector>

#include "db/task_find_index.h"
#include "db/task_schema.h"

namespace db {
namespace {

const std::string kWidth = std::to_string(kFindTextWidth);

// Tasks per statement of a build: each is a transaction of its own, small
// enough for a cluster's write set.
constexpr long long kBuildBatch = 10000;

constexpr const char* kTriggerNames[] = {"zhoubao_find_text_insert", "zhoubao_find_text_update",
                                         "zhoubao_find_text_delete"};

// The find text of the task row `row` (NEW, OLD or a table's alias): the
// searched fields as the grid shows them, each lowered as the column's
// collation lowers it, as bytes.
std::string FindTextOf(const std::string& row) {
  std::string value = "CAST(CONCAT_WS(CHAR(" + std::to_string(static_cast<int>(kFindTextSeparator)) + ")";
  for (std::size_t index : TaskFindIndexColumns()) {
    const TaskColumn& column = kTaskSchema[index];
    const std::string name = row + "." + std::string(column.name);
    value += ", LOWER(" + (column.kind == TaskValueKind::kText ? name : "CAST(" + name + " AS CHAR)") + ")";
  }
  return value + ") AS BINARY)";
}

std::vector<std::string> TableStatements() {
  return {
      // Descending, so that the find's walk from the newest task down is the
      // key's forward order, a third cheaper than walking an ascending key back.
      "CREATE TABLE IF NOT EXISTS zhoubao_find_text (id BIGINT NOT NULL, t VARBINARY(" + kWidth +
          ") NOT NULL, PRIMARY KEY (id DESC)) ENGINE=InnoDB",
      "CREATE TABLE IF NOT EXISTS zhoubao_find_long (id BIGINT NOT NULL PRIMARY KEY, t LONGBLOB NOT NULL) "
      "ENGINE=InnoDB",
  };
}

// The trigger body's writes of the find text x of the task NEW.
std::string WriteNew() {
  return "REPLACE INTO zhoubao_find_text (id, t) VALUES (NEW.id, LEFT(x, " + kWidth +
         ")); IF LENGTH(x) > " + kWidth +
         " THEN REPLACE INTO zhoubao_find_long (id, t) VALUES (NEW.id, x); "
         "ELSE DELETE FROM zhoubao_find_long WHERE id = NEW.id; END IF;";
}

std::vector<std::string> TriggerStatements() {
  const std::string remove_old =
      "DELETE FROM zhoubao_find_text WHERE id = OLD.id; DELETE FROM zhoubao_find_long WHERE id = OLD.id;";
  const std::string declare = "DECLARE x LONGBLOB DEFAULT " + FindTextOf("NEW") + "; ";
  const std::string head = "CREATE TRIGGER IF NOT EXISTS ";
  return {
      head + kTriggerNames[0] + " AFTER INSERT ON zhoubao FOR EACH ROW BEGIN " + declare + WriteNew() + " END",
      head + kTriggerNames[1] + " AFTER UPDATE ON zhoubao FOR EACH ROW BEGIN " + declare +
          "IF OLD.id <> NEW.id THEN " + remove_old + " END IF; " + WriteNew() + " END",
      head + kTriggerNames[2] + " AFTER DELETE ON zhoubao FOR EACH ROW BEGIN " + remove_old + " END",
  };
}

// The id that ends the batch of tasks from `lower`: the first id past
// kBuildBatch tasks, nothing when fewer are left.
std::optional<long long> BatchEnd(soci::session& sql, long long lower) {
  long long end = 0;
  soci::indicator got = soci::i_null;
  const long long skip = kBuildBatch;
  sql << "SELECT id FROM zhoubao WHERE id >= :l ORDER BY id LIMIT 1 OFFSET :k", soci::into(end, got),
      soci::use(lower, "l"), soci::use(skip, "k");
  if (!sql.got_data() || got == soci::i_null) return std::nullopt;
  return end;
}

// Writes the find texts of the tasks with ids from `lower` up to, not
// including, `upper`, and removes those of tasks no longer there. Posts and
// completions meanwhile are written by the triggers as well; the reads here
// lock what they read, so neither writes an older text over a newer one.
void BuildBatch(soci::session& sql, long long lower, long long upper) {
  const std::string texts = "(SELECT z.id, " + FindTextOf("z") +
                            " AS x FROM zhoubao z WHERE z.id >= :l AND z.id < :u) s";
  sql << "REPLACE INTO zhoubao_find_text (id, t) SELECT id, LEFT(x, " + kWidth + ") FROM " + texts,
      soci::use(lower, "l"), soci::use(upper, "u");
  sql << "REPLACE INTO zhoubao_find_long (id, t) SELECT id, x FROM " + texts + " WHERE LENGTH(x) > " + kWidth,
      soci::use(lower, "l"), soci::use(upper, "u");
  const std::string gone = " f LEFT JOIN zhoubao z ON z.id = f.id WHERE f.id >= :l AND f.id < :u AND (z.id IS NULL";
  sql << "DELETE f FROM zhoubao_find_text" + gone + ")", soci::use(lower, "l"), soci::use(upper, "u");
  sql << "DELETE f FROM zhoubao_find_long" + gone + " OR LENGTH(" + FindTextOf("z") + ") <= " + kWidth + ")",
      soci::use(lower, "l"), soci::use(upper, "u");
}

void Build(soci::session& sql) {
  spdlog::info("Building the find texts of the tasks");
  long long lower = std::numeric_limits<long long>::min();
  for (;;) {
    const std::optional<long long> end = BatchEnd(sql, lower);
    BuildBatch(sql, lower, end.value_or(std::numeric_limits<long long>::max()));
    if (!end) break;
    lower = *end;
  }
  spdlog::info("The find texts of the tasks are built");
}

}  // namespace

bool CreateTaskFindText(soci::session& sql) {
  for (const std::string& statement : TableStatements()) sql << statement;
  try {
    for (const std::string& statement : TriggerStatements()) sql << statement;
  } catch (const soci::soci_error& error) {
    spdlog::warn("The find texts could not be kept, finds scan the tasks: {}", error.get_error_message());
    try {
      for (const char* name : kTriggerNames) sql << std::string("DROP TRIGGER IF EXISTS ") + name;
    } catch (const soci::soci_error&) {
    }
    return false;
  }
  if (!HoldsEveryTask(sql, "zhoubao_find_text")) Build(sql);
  return true;
}

const std::string& FindTextStatement() {
  static const std::string statement = [] {
    const auto newest = [](const char* table, const char* u, const char* t) {
      return std::string("(SELECT id FROM ") + table + " WHERE id <= :" + u + " AND LOCATE(CAST(LOWER(:" + t +
             ") AS BINARY), t) > 0 ORDER BY id DESC LIMIT 1)";
    };
    // The needle as bytes: a search in a text of bytes is a plain byte
    // search, several times faster than one through the character set.
    return "SELECT MAX(id) FROM (" + newest("zhoubao_find_text", "u", "t") + " UNION ALL " +
           newest("zhoubao_find_long", "u2", "t2") + ") found";
  }();
  return statement;
}

bool FindTextAnswers(std::string_view text) { return text.find(kFindTextSeparator) == std::string_view::npos; }

}  // namespace db
