#pragma once
// An in-memory stand-in for the facade's cell and format operations: cells
// by position, and an XF list where AddFormat finds an equal format or
// appends one (XF 0 and 15 hold the default format, as in a new workbook).

#include <map>
#include <utility>
#include <vector>

#include "xls/text/cell_text_target.h"

namespace xls::text::testing {

class FakeCellTextTarget : public CellTextTarget {
 public:
  struct Cell {
    Variant value;
    int xf = -1;
    bool format_kept = false;  // stored through SetCellValue
  };

  FakeCellTextTarget() : formats_(16) {}

  void SetCellValue(int row, int col, const Variant& value) override {
    auto it = cells_.find({row, col});
    const int xf = it == cells_.end() ? kDefaultXF : it->second.xf;
    cells_[{row, col}] = Cell{value, xf, true};
  }
  void SetCellValueX(int row, int col, const CellValue& value) override {
    cells_[{row, col}] = Cell{value.value, value.xf, false};
  }
  int GetCellFormat(int row, int col) override {
    auto it = cells_.find({row, col});
    return it == cells_.end() ? -1 : it->second.xf;
  }
  CellFormat GetFormatList(int index) override {
    if (index < 0 || index >= static_cast<int>(formats_.size())) index = 0;
    return formats_[index];
  }
  int AddFormat(const CellFormat& format) override {
    for (size_t i = 0; i < formats_.size(); ++i) {
      if (formats_[i] == format) return static_cast<int>(i);
    }
    formats_.push_back(format);
    return static_cast<int>(formats_.size()) - 1;
  }

  const Cell* CellAt(int row, int col) const {
    auto it = cells_.find({row, col});
    return it == cells_.end() ? nullptr : &it->second;
  }
  const CellFormat& Format(int xf) const { return formats_.at(xf); }
  std::vector<CellFormat>& formats() { return formats_; }

 private:
  std::map<std::pair<int, int>, Cell> cells_;
  std::vector<CellFormat> formats_;
};

}  // namespace xls::text::testing
