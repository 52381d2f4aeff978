/*
 * Plans a page read: each asked position gets a kind, and the texts and flags among them are
 * selected after the id, in the order asked. A reader must take the values in that same order.
 */
#include "db/task_page_columns.h"

#include <utility>

#include "db/task_schema.h"

namespace db {
namespace {

PageColumns::Kind KindOf(std::size_t column) {
  if (column >= kTaskSchema.size()) return PageColumns::Kind::kUnknown;
  switch (kTaskSchema[column].kind) {
    case TaskValueKind::kId: return PageColumns::Kind::kId;
    case TaskValueKind::kText: return PageColumns::Kind::kText;
    case TaskValueKind::kFlag: return PageColumns::Kind::kFlag;
  }
  return PageColumns::Kind::kUnknown;
}

}  // namespace

PageColumns::PageColumns(std::vector<std::size_t> columns) : columns_(std::move(columns)) {
  for (std::size_t column : columns_) {
    kinds_.push_back(KindOf(column));
    if (kinds_.back() == Kind::kText || kinds_.back() == Kind::kFlag) ++fetched_count_;
  }
}

std::string PageColumns::SelectText() const {
  std::string text = "SELECT id";
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    // The id is already selected first and an unknown position has no name. Kinds text, id, flag
    // thus fetch two values, at result columns 1 and 2.
    if (kinds_[i] != Kind::kText && kinds_[i] != Kind::kFlag) continue;
    text += ", ";
    text += kTaskSchema[columns_[i]].name;
  }
  return text + " FROM zhoubao ";
}

}  // namespace db
