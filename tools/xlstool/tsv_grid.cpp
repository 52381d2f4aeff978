/*
 * Serves tab-separated text as grid rows, split lazily. Construction cuts the text into line views
 * and takes the column count from the widest line; moving to a record then splits that one line
 * into fields_. CellText and the row stream share fields_ and split_row_, so a move by one changes
 * what the other reads.
 */
#include "tools/xlstool/tsv_grid.h"

#include <algorithm>
#include <utility>

namespace xlstool {

TsvGrid::TsvGrid(std::string text, bool header) : text_(std::move(text)) {
  SplitLines();
  // Sized by the widest line, so the title index below stays in range: header "a\tb" over
  // "1\t2\t3" gives three columns, the last with an empty title.
  titles_.resize(width_);
  if (header && !lines_.empty()) {
    std::vector<std::string_view> titles;
    SplitFields(lines_[0], titles);
    for (std::size_t i = 0; i < titles.size(); ++i) titles_[i] = std::string(titles[i]);
    first_row_ = 1;
  }
}

xls::exporter::GridColumnInfo TsvGrid::Column(int index) const {
  xls::exporter::GridColumnInfo column;
  column.Title = titles_.at(index);
  return column;
}

std::string TsvGrid::CellText(int column, int row) {
  SplitRow(row);
  return std::string(FieldText(column));
}

std::string_view TsvGrid::FieldText(int column) const {
  const auto field = static_cast<std::size_t>(column);
  if (field >= fields_.size() || fields_[field].empty()) return xls::exporter::kBlankCellText;
  return fields_[field];
}

xls::exporter::GridRowStream* TsvGrid::RowStream() {
  rows_ = std::make_unique<Rows>(*this);
  return rows_.get();
}

// With two records, row_ goes 0, 1, 2 and the calls return true, true, false.
bool TsvGrid::Rows::Next() {
  if (row_ >= grid_.RowCount()) return false;
  grid_.SplitRow(++row_);
  return row_ < grid_.RowCount();
}

std::string_view TsvGrid::Rows::Text(int column) { return grid_.FieldText(column); }

void TsvGrid::SplitLines() {
  const std::string_view text = text_;
  std::size_t pos = 0;
  // A final newline adds no empty line: "a\n" gives one line, "a\n\n" two.
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.push_back(line);
    width_ = std::max(width_, static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) + 1);
    pos = end + 1;
  }
}

void TsvGrid::SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
}

void TsvGrid::SplitRow(int row) {
  if (row == split_row_) return;
  const std::size_t line = first_row_ + static_cast<std::size_t>(row);
  // A row out of range leaves no fields, so its columns read as blank.
  if (row < 0 || line >= lines_.size()) {
    fields_.clear();
  } else {
    SplitFields(lines_[line], fields_);
  }
  split_row_ = row;
}

}  // namespace xlstool
