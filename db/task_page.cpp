/*
 * Sizes pages of tasks and turns a page of display texts into task records. TaskRecords relies on
 * rows read with AllTaskColumns(), since it takes each field by its fixed position.
 */
#include "db/task_page.h"

#include <algorithm>
#include <utility>

#include "db/task_schema.h"

namespace db {

const std::vector<std::size_t>& AllTaskColumns() {
  static const std::vector<std::size_t> all = [] {
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < kTaskSchema.size(); ++i) columns.push_back(i);
    return columns;
  }();
  return all;
}

void ReservePage(TaskPage& page, long long limit) {
  // A limit of -5 reserves nothing and 5000 reserves 1000; a longer page still grows as rows are
  // added.
  const auto rows = static_cast<std::size_t>(std::clamp<long long>(limit, 0, 1000));
  page.ids.reserve(rows);
  page.rows.reserve(rows);
}

std::vector<TaskRecord> TaskRecords(TaskPage&& page) {
  std::vector<TaskRecord> tasks(page.rows.size());
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    TaskRecord& task = tasks[i];
    std::vector<std::string>& row = page.rows[i];
    // Pads a short row with empty texts, so the fixed positions below exist; an absent flag then
    // reads as false.
    row.resize(kTaskSchema.size());
    // The texts in the order of kTaskSchema, as FieldTextAt makes them.
    task.id = page.ids[i];
    task.sdate = std::move(row[1]);
    task.sfabr = std::move(row[2]);
    task.xiangmmc = std::move(row[3]);
    task.jiesr = std::move(row[4]);
    task.chulfs = std::move(row[5]);
    task.houxjh = std::move(row[6]);
    task.haos = std::move(row[7]);
    task.wentigl = std::move(row[8]);
    task.sfgd = row[9] == "True";
    task.sfwc = row[10] == "True";
  }
  return tasks;
}

}  // namespace db
