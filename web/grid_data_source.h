#pragma once
// What the data grid reads its rows through. A source answers for the whole
// query, but the grid only ever asks for one page of rows at a time, so a
// session never holds the whole table.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <stdexcept>

namespace web {

// Thrown by a source's Find that ran out of its time; the grid tells its
// page (DataGrid::on_find_timeout) and stays where it was.
class GridFindTimeout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GridDataSource {
 public:
  using Row = std::vector<std::string>;

  virtual ~GridDataSource() = default;

  // Number of rows of the whole query; 0 when it is empty or closed.
  virtual int RowCount() = 0;
  // Up to `limit` rows starting at row `offset` (0-based, in the query's
  // order), each holding the display texts of `fields`, in that order.
  virtual std::vector<Row> Rows(const std::vector<std::string>& fields, int offset, int limit) = 0;
  // The same rows, shared: a source that keeps the rows it read gives the
  // very ones it gave before while they still hold, so that a page shown
  // again copies nothing. The default wraps Rows.
  virtual std::shared_ptr<const std::vector<Row>> SharedRows(const std::vector<std::string>& fields, int offset,
                                                              int limit);
  // First row at or after `from` whose text in one of `fields` contains
  // `text` (ASCII letters in any case); nullopt when there is none. The
  // default scans the rows a block at a time.
  virtual std::optional<int> Find(const std::vector<std::string>& fields, std::string_view text, int from);
};

// True when `haystack` contains `needle`, ASCII letters compared without case.
bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle);

}  // namespace web
