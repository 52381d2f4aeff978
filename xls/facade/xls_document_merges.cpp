// Merged cells of the active sheet.
#include <algorithm>
#include <string>
#include <vector>

#include "xls/facade/active_sheet_checks.h"
#include "xls/facade/xls_document.h"
#include "xls/model/merged_cells.h"

namespace xls::facade {
namespace {

// The 0-based range of two 1-based corners given in any order.
biff::CellRange RangeOf(int row1, int col1, int row2, int col2) {
  // All four values are checked as given, before min and max reorder them.
  checks::Row(row1);
  checks::Row(row2);
  checks::Col(col1);
  checks::Col(col2);
  biff::CellRange range;
  // Corners (5, 4) and (2, 6), as row and column, give top 1, bottom 4, left 3 and right 5.
  range.top = std::min(row1, row2) - 1;
  range.bottom = std::max(row1, row2) - 1;
  range.left = std::min(col1, col2) - 1;
  range.right = std::max(col1, col2) - 1;
  return range;
}

// A sheet cannot hold more ranges than 65535 records of them could list; far
// beyond any real sheet, it bounds what a caller can make the sheet keep.
constexpr size_t kMaxMergedRanges = 65535;

}  // namespace

// Adds one range to the sheet's list. All refusals come before the list is written back, so a
// failed merge leaves the sheet unchanged.
void XlsDocument::MergeCells(int row1, int col1, int row2, int col2) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  const biff::CellRange range = RangeOf(row1, col1, row2, col2);
  if (range.top == range.bottom && range.left == range.right) return;  // one cell is merged already
  std::vector<biff::CellRange> merged = model::ReadMergedRanges(sheet.ranges());
  for (const biff::CellRange& other : merged) {
    // An identical range overlaps as well, so merging the same block twice throws.
    if (model::RangesOverlap(range, other)) throw XlsError(std::string(messages::kMergedRangesOverlap));
  }
  // Tested before the range is appended, so a list of exactly kMaxMergedRanges can exist but
  // cannot grow.
  if (merged.size() >= kMaxMergedRanges) throw XlsError(std::string(messages::kTooManyMergedRanges));
  merged.push_back(range);
  model::WriteMergedRanges(sheet.ranges(), merged);
  MarkModified();
}

// Removes whole ranges, not just the part inside the given block: unmerging the single cell B2
// dissolves a merged A1:C3. One call can remove several ranges.
void XlsDocument::UnMergeCells(int row1, int col1, int row2, int col2) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  const biff::CellRange range = RangeOf(row1, col1, row2, col2);
  std::vector<biff::CellRange> merged = model::ReadMergedRanges(sheet.ranges());
  const size_t before = merged.size();
  std::erase_if(merged, [&](const biff::CellRange& other) { return model::RangesOverlap(range, other); });
  if (merged.size() == before) return;  // nothing merged there: nothing to write
  model::WriteMergedRanges(sheet.ranges(), merged);
  MarkModified();
}

int XlsDocument::CellMergedListCount() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return 0;
  return static_cast<int>(model::ReadMergedRanges(sheet->ranges()).size());
}

// The index counts from 0, while the corners handed back count from 1.
void XlsDocument::GetCellMergedList(int index, int& row1, int& col1, int& row2, int& col2) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  const std::vector<biff::CellRange> merged = model::ReadMergedRanges(sheet.ranges());
  if (index < 0 || static_cast<size_t>(index) >= merged.size()) {
    // With nothing merged, the upper limit in the message is -1.
    throw XlsError(messages::Format(messages::kIndexOutOfRange, {std::to_string(index), "CellMergedList", "0",
                                                                  std::to_string(static_cast<int>(merged.size()) - 1)}));
  }
  const biff::CellRange& r = merged[static_cast<size_t>(index)];
  row1 = r.top + 1;
  col1 = r.left + 1;
  row2 = r.bottom + 1;
  col2 = r.right + 1;
}

// row1 and col1 are input as well as output: they name the cell to look up and then receive the
// top left corner of its range. When the result is false, all four arguments keep their values.
bool XlsDocument::GetCellMergedBounds(int& row1, int& col1, int& row2, int& col2) {
  checks::Row(row1);
  checks::Col(col1);
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return false;
  // The same corner given twice makes a one-cell range, so the overlap test answers whether a
  // merged range holds the cell.
  const biff::CellRange cell = RangeOf(row1, col1, row1, col1);
  for (const biff::CellRange& r : model::ReadMergedRanges(sheet->ranges())) {
    if (!model::RangesOverlap(cell, r)) continue;
    row1 = r.top + 1;
    col1 = r.left + 1;
    row2 = r.bottom + 1;
    col2 = r.right + 1;
    // The first hit is enough, because MergeCells does not let ranges overlap.
    return true;
  }
  return false;
}

}  // namespace xls::facade
