/*
 * Turns the text arguments of edit ops into checked numbers, cells and ranges. The larger readers
 * are built from the smaller ones: a range splits into two cells, and a cell into a column and a
 * row, so limits are enforced in one place each. Failure is reported by throwing EditOpError, so a
 * returned value is always within its limits.
 */
#include "tools/xlstool/edit_args.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "xls/common/limits.h"

namespace xlstool {
namespace {

// Removes one sign at most, so "$$B" keeps a '$' and fails the letter check later.
std::string_view DropDollar(std::string_view text) {
  if (!text.empty() && text.front() == '$') text.remove_prefix(1);
  return text;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    // The cast matters: a negative char, such as a byte of UTF-8 text, is undefined behaviour for
    // isdigit.
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

int ParseColumn(std::string_view text) {
  text = DropDollar(text);
  // Three letters reach at most 18278 (ZZZ), so the sum below cannot overflow before the limit
  // check.
  if (text.empty() || text.size() > 3) throw EditOpError("a column letter (A to IV) expected");
  int col = 0;
  for (char c : text) {
    if (!std::isalpha(static_cast<unsigned char>(c))) throw EditOpError("a column letter (A to IV) expected");
    // Base 26 with digits 1 to 26 and no zero: "IV" is 9 * 26 + 22 = 256.
    col = col * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
  }
  if (col > xls::kColCount) throw EditOpError("a column letter (A to IV) expected");
  return col;
}

int ParseRow(std::string_view text) {
  text = DropDollar(text);
  // Five digits at most keep the value within int, so stoi cannot throw its own exception in place
  // of EditOpError.
  if (!AllDigits(text) || text.size() > 5) throw EditOpError("a row number (1 to 65536) expected");
  const int row = std::stoi(std::string(text));
  if (row < 1 || row > xls::kRowCount) throw EditOpError("a row number (1 to 65536) expected");
  return row;
}

CellRef ParseCell(std::string_view text) {
  text = DropDollar(text);
  size_t letters = 0;
  while (letters < text.size() && std::isalpha(static_cast<unsigned char>(text[letters]))) ++letters;
  // Both parts must be present. For "$B$3" the first '$' is already gone, the scan stops after
  // "B", and ParseRow drops the second one.
  if (letters == 0 || letters == text.size()) throw EditOpError("a cell name like B3 expected");
  CellRef cell;
  cell.col = ParseColumn(text.substr(0, letters));
  cell.row = ParseRow(text.substr(letters));
  return cell;
}

RangeRef ParseRange(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) throw EditOpError("a range like A1:B2 expected");
  const CellRef a = ParseCell(text.substr(0, colon));
  const CellRef b = ParseCell(text.substr(colon + 1));
  RangeRef range;
  // Each axis is ordered separately, so "B1:A2" becomes A1 to B2.
  range.first = {std::min(a.row, b.row), std::min(a.col, b.col)};
  range.last = {std::max(a.row, b.row), std::max(a.col, b.col)};
  return range;
}

int ParseInt(std::string_view text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no leading space or plus sign and stops at the first foreign character; the
  // check on ptr therefore refuses "1.5" or "3x".
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) {
    throw EditOpError("a whole number from " + std::to_string(low) + " to " + std::to_string(high) + " expected");
  }
  return value;
}

double ParseNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan", hence the finite check.
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) {
    throw EditOpError("a number expected");
  }
  return value;
}

std::pair<std::string, std::string> SplitAssignment(std::string_view text) {
  // Only the first '=' splits: "A1=x=y" gives "A1" and "x=y". The value may be empty.
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0) throw EditOpError("KEY=VALUE expected");
  return {std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

}  // namespace xlstool
