#pragma once
// Readers of the arguments of `xlstool edit` ops: cell names (A1), column
// letters (A to IV), row and sheet numbers, ranges (A1:B2) and numbers. All
// numbers are 1-based; anything malformed or out of the sheet fails with an
// EditOpError whose text says what was expected.

#include <stdexcept>
#include <string>
#include <string_view>

namespace xlstool {

// A malformed or unknown op; `xlstool edit` reports it with the op's text.
class EditOpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CellRef {
  int row = 0;  // 1..65536
  int col = 0;  // 1..256
};

struct RangeRef {
  CellRef first;
  CellRef last;  // first <= last on both axes
};

// "B" -> 2 (A to IV).
int ParseColumn(std::string_view text);
// "3" -> 3 (1 to 65536).
int ParseRow(std::string_view text);
// "B3" -> {3, 2}; "$B$3" is accepted as well.
CellRef ParseCell(std::string_view text);
// "A1:B2" -> the two corners, ordered.
RangeRef ParseRange(std::string_view text);
// A whole decimal number between `low` and `high`.
int ParseInt(std::string_view text, int low, int high);
// A finite number ("1.5", "-2e3").
double ParseNumber(std::string_view text);
// "KEY=VALUE" split at the first '='; a missing '=' or empty KEY fails.
std::pair<std::string, std::string> SplitAssignment(std::string_view text);

}  // namespace xlstool
