/*
 * Gives a source that implements only RowCount and Rows its remaining operations, both built on
 * Rows, with Find matching cells by an ASCII-only caseless comparison.
 */
#include "web/grid_data_source.h"

#include <algorithm>
#include <locale>

#include <boost/algorithm/string/predicate.hpp>

namespace web {
namespace {

constexpr int kFindBlock = 200;

}  // namespace

bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle) {
  // The classic locale folds ASCII letters only.
  return boost::algorithm::icontains(haystack, needle, std::locale::classic());
}

std::shared_ptr<const std::vector<GridDataSource::Row>> GridDataSource::SharedRows(
    const std::vector<std::string>& fields, int offset, int limit) {
  return std::make_shared<const std::vector<Row>>(Rows(fields, offset, limit));
}

std::optional<int> GridDataSource::Find(const std::vector<std::string>& fields, std::string_view text, int from) {
  int count = RowCount();
  // A negative start counts as row 0. Blocks run from the start itself: from 450 they begin at
  // 450, 650 and so on.
  for (int offset = std::max(from, 0); offset < count; offset += kFindBlock) {
    std::vector<Row> rows = Rows(fields, offset, kFindBlock);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      for (const std::string& cell : rows[i]) {
        if (ContainsIgnoringCase(cell, text)) return offset + static_cast<int>(i);
      }
    }
    // A short block means the rows ended before the count read above, so later offsets are not
    // tried.
    if (rows.size() < static_cast<std::size_t>(kFindBlock)) break;
  }
  return std::nullopt;
}

}  // namespace web
