#pragma once
// SQLite: the full-text index zhoubao_find over the fields the report grid
// searches, which finds any text of three or more characters inside them
// (trigrams, ASCII and Chinese alike, letters in any case). Triggers keep it
// in step with zhoubao; a table of an earlier version gets it built here.
// An index on zhoubao's ids counts a range of tasks without reading them.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace soci {
class session;
}

namespace db {

// The columns of kTaskSchema the index holds: those the grid shows.
const std::vector<std::size_t>& TaskFindIndexColumns();

// The shortest text, in characters, the index can find.
inline constexpr std::size_t kTaskFindIndexMinLength = 3;

// Creates the index, its triggers and the index of ids where missing, and
// builds the index afresh when it holds another number of tasks or another
// highest id than zhoubao (made before the triggers, or left behind).
// Throws soci::soci_error.
void CreateTaskFindIndex(soci::session& sql);

// The index's query for `text` in the columns at `columns` (all of them in
// TaskFindIndexColumns()): the text as one phrase, quotes doubled.
std::string TaskFindIndexQuery(const std::vector<std::size_t>& columns, std::string_view text);

// Whether `table`, keyed by task id, has as many rows as zhoubao, up to the
// same highest id. Throws soci::soci_error.
bool HoldsEveryTask(soci::session& sql, const std::string& table);

// The number of characters of the UTF-8 text `text`.
std::size_t Utf8Length(std::string_view text);

}  // namespace db
