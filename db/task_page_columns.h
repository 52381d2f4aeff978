#pragma once
// What a page read selects for the columns a grid asks for, and how each
// asked column's text is made from the fetched values: shared by the page
// reads of both roads (the pool's driver and SQLite's own reader).
#include <cstddef>
#include <string>
#include <vector>

namespace db {

// The conditions of the page read below a bound, newest first: the bound,
// the number of rows and the rows skipped, in that order.
inline constexpr const char* kPageBelowTail = "WHERE id <= :upper ORDER BY id DESC LIMIT :n OFFSET :o";

class PageColumns {
 public:
  // How each asked column's text is made, in the order asked: empty for an
  // unknown position, the id as decimal, the fetched text, or "True"/"False".
  enum class Kind { kUnknown, kId, kText, kFlag };

  // `columns`: positions in kTaskSchema, each once per place it is asked for.
  explicit PageColumns(std::vector<std::size_t> columns);

  const std::vector<std::size_t>& columns() const { return columns_; }
  const std::vector<Kind>& kinds() const { return kinds_; }
  // The fetched values after the id: one per text or flag asked for.
  std::size_t fetched_count() const { return fetched_count_; }
  // "SELECT id, ... FROM zhoubao ": the statement's text up to its conditions.
  std::string SelectText() const;

 private:
  std::vector<std::size_t> columns_;
  std::vector<Kind> kinds_;
  std::size_t fetched_count_ = 0;
};

}  // namespace db
