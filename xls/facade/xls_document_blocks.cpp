// The row-wise block API: cells addressed by row and place in a column
// window, a block of values pasted at once, and the bracket of a sheet's
// row-wise writes. Built on the cell operations of the facade.
#include <string>
#include <vector>

#include "xls/facade/active_sheet_checks.h"
#include "xls/facade/xls_document.h"

namespace xls::facade {
namespace {

// Reads and writes cells by row and by 0-based place in a column window, and pastes a staged block
// of values. SetBounds keeps the window in first_column_ and last_column_; CellCount derives its
// width, and the cell data methods check their index against that width before they forward to the
// plain cell operations. The block path has its own order: PrepareBlockData sizes block_data_,
// AssignBlockData fills it, PasteBlockData writes it to the active sheet. BeginSheet and EndSheet
// are paired through block_sheet_.
void CheckIndex(int index, int count, const char* property) {
  if (count <= 0) throw XlsError(std::string(messages::kBoundsNotSet));
  if (index < 0 || index >= count) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange,
                                    {std::to_string(index), property, "0", std::to_string(count - 1)}));
  }
}

}  // namespace

void XlsDocument::SetBounds(int first_col, int last_col) {
  checks::Col(first_col);
  checks::Col(last_col);
  // The message carries the last column less one, so SetBounds(5, 3) reports 2. A refused call
  // leaves the old window, since both fields are set only after the checks.
  if (last_col < first_col) throw XlsError(messages::Format(messages::kInvalidColumn, last_col - 1LL));
  first_column_ = first_col;
  last_column_ = last_col;
}

int XlsDocument::CellCount(int row) {
  checks::Row(row);
  // Both ends belong to the window: columns 3 to 5 hold 3 cells. A first_column_ of 0 means no
  // window; the count is then 0, which CheckIndex reports as bounds not set.
  return first_column_ > 0 ? last_column_ - first_column_ + 1 : 0;
}

Variant XlsDocument::GetCellData(int row, int index) {
  CheckIndex(index, CellCount(row), "GetCellData");
  // Index 0 is the window's first column: with columns 3 to 5, index 2 reads column 5.
  return GetCellValue(row, first_column_ + index);
}

CellValue XlsDocument::GetCellDataX(int row, int index) {
  CheckIndex(index, CellCount(row), "GetCellDataX");
  return GetCellValueX(row, first_column_ + index);
}

CellValue XlsDocument::GetCellDataX2(int row, int index) {
  CheckIndex(index, CellCount(row), "GetCellDataX2");
  return GetCellValueX2(row, first_column_ + index);
}

void XlsDocument::AssignCellData(int row, int index, const Variant& value) {
  CheckIndex(index, CellCount(row), "AssignCellData");
  // Tested after the row and index, so a bad index is reported ahead of a missing worksheet.
  checks::Worksheet(ActiveWorkSheet());
  SetCellValue(row, first_column_ + index, value);
}

void XlsDocument::AssignCellDataX(int row, int index, const CellValue& value) {
  CheckIndex(index, CellCount(row), "AssignCellDataX");
  checks::Worksheet(ActiveWorkSheet());
  SetCellValueX(row, first_column_ + index, value);
}

void XlsDocument::AssignCellDataX2(int row, int index, const CellValue& value) {
  CheckIndex(index, CellCount(row), "AssignCellDataX2");
  checks::Worksheet(ActiveWorkSheet());
  AssignCellValueX2(row, first_column_ + index, value);
}

void XlsDocument::PrepareBlockData(int rows, int cols) {
  checks::Row(rows);
  checks::Col(cols);
  // Widened before the multiplication, so the product is formed in long long and not in int.
  const long long cells = static_cast<long long>(rows) * cols;
  if (cells > kMaxBlockCells) {
    throw XlsError(messages::Format(messages::kBlockTooLarge, {std::to_string(cells), std::to_string(kMaxBlockCells)}));
  }
  // Drops any block prepared earlier. Cells that AssignBlockData never reaches stay default
  // Variants, and PasteBlockData writes those too.
  block_data_.assign(static_cast<size_t>(rows), std::vector<Variant>(static_cast<size_t>(cols)));
}

void XlsDocument::AssignBlockData(int row_index, int col_index, const Variant& value) {
  if (block_data_.empty()) throw XlsError(std::string(messages::kNoBlockPrepared));
  CheckIndex(row_index, static_cast<int>(block_data_.size()), "AssignBlockData");
  // The first row's length stands for every row, because PrepareBlockData makes them all equally
  // long.
  CheckIndex(col_index, static_cast<int>(block_data_.front().size()), "AssignBlockData");
  block_data_[static_cast<size_t>(row_index)][static_cast<size_t>(col_index)] = value;
}

void XlsDocument::PasteBlockData(int row, int col) {
  if (block_data_.empty()) throw XlsError(std::string(messages::kNoBlockPrepared));
  checks::Worksheet(ActiveWorkSheet());
  const int rows = static_cast<int>(block_data_.size());
  const int cols = static_cast<int>(block_data_.front().size());
  // Both corners on the sheet before the first cell changes.
  checks::Row(row);
  checks::Col(col);
  // The start row counts as one of the rows: 3 rows pasted at row 10 end at row 12.
  checks::Row(row + rows - 1);
  checks::Col(col + cols - 1);
  for (int r = 0; r < rows; ++r) {
    const std::vector<Variant>& values = block_data_[static_cast<size_t>(r)];
    for (int c = 0; c < cols; ++c) SetCellValue(row + r, col + c, values[static_cast<size_t>(c)]);
  }
}

void XlsDocument::BeginSheet() {
  checks::Worksheet(ActiveWorkSheet());
  // A second BeginSheet without an EndSheet simply moves the bracket to the sheet active now.
  block_sheet_ = active_sheet_;
}

void XlsDocument::EndSheet() {
  checks::Worksheet(ActiveWorkSheet());
  // The bracket belongs to one sheet: ending it on another has no BeginSheet.
  if (block_sheet_ == 0 || block_sheet_ != active_sheet_) {
    throw XlsError(std::string(messages::kEndSheetWithoutBegin));
  }
  // Zero means no open bracket, so a second EndSheet in a row throws.
  block_sheet_ = 0;
}

}  // namespace xls::facade
