#pragma once
// One row of the task table zhoubao (see task_schema.h), and the values a
// completion writes.
#include <cstddef>
#include <string>
#include <string_view>

namespace db {

struct TaskRecord {
  long long id = 0;
  std::string sdate;     // posting time "yyyy-MM-dd HH:nn:ss"
  std::string sfabr;     // who posted it
  std::string xiangmmc;  // project name
  std::string jiesr;     // who completed it
  std::string chulfs;    // how it was handled
  std::string houxjh;    // follow-up plan
  std::string haos;      // time spent, as typed
  std::string wentigl;   // problem category
  bool sfgd = false;     // archived
  bool sfwc = false;     // finished

  // The display text of a column by its name: the id in decimal, texts as
  // stored (NULL reads as empty), the flags as "True" or "False"; empty for an
  // unknown name.
  std::string FieldText(std::string_view column) const;
  // The same by the column's position in kTaskSchema; empty past its end.
  std::string FieldTextAt(std::size_t index) const;
};

// The values written when a task is completed.
struct TaskCompletion {
  std::string jiesr;
  std::string chulfs;
  std::string houxjh;
  std::string haos;
  std::string wentigl;
  bool sfgd = false;
  bool sfwc = false;
};

}  // namespace db
