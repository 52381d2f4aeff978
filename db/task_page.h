#pragma once
// A page of tasks as a grid shows them: the id of each task and the display
// texts of the columns asked for, row by row, ready to be handed on as they
// are (see TaskRecord::FieldTextAt for the texts).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "db/task_record.h"

namespace db {

struct TaskPage {
  std::vector<long long> ids;                   // one per task, in the page's order
  std::vector<std::vector<std::string>> rows;   // per task, the texts of the columns asked for
};

// The table's change stamp (nothing where none is kept) and the page read
// under it, from one state of the table; no page when the stamp was the one
// the caller already had a page for.
struct StampedTaskPage {
  std::optional<long long> stamp;
  std::optional<TaskPage> page;
};

// Room in `page` for `limit` rows, within a bound: a page is a grid's page.
void ReservePage(TaskPage& page, long long limit);

// The positions of every column of kTaskSchema, in table order.
const std::vector<std::size_t>& AllTaskColumns();

// The tasks of `page`, read with AllTaskColumns(); its texts are moved out.
std::vector<TaskRecord> TaskRecords(TaskPage&& page);

}  // namespace db
