#pragma once
// The workbook operations the typed cell text conversion works through: the
// facade's cell and format operations on its active sheet, nothing more.
// Rows and columns are 1-based, as at the facade.

#include <string>
#include <string_view>

#include "xls/common/cell_format.h"
#include "xls/common/cell_value.h"
#include "xls/common/variant.h"

namespace xls::text {

class CellTextTarget {
 public:
  virtual ~CellTextTarget() = default;

  // Stores `value`, keeping the cell's present format (XF -1).
  virtual void SetCellValue(int row, int col, const Variant& value) = 0;
  // Stores `value.value` with the explicit XF `value.xf`.
  virtual void SetCellValueX(int row, int col, const CellValue& value) = 0;
  // The same for a value the caller is done with; a target that keeps the
  // value for later takes it instead of copying it.
  virtual void TakeCellValueX(int row, int col, CellValue&& value) { SetCellValueX(row, col, value); }
  // A text value with XF `xf` handed over as a view; a target that encodes
  // the text at once needs no copy of it.
  virtual void SetCellTextX(int row, int col, std::string_view text, int xf) {
    TakeCellValueX(row, col, CellValue{Variant::Text(std::string(text)), xf, false});
  }
  // The cell's XF; -1 when there is no cell.
  virtual int GetCellFormat(int row, int col) = 0;
  // The format description of XF `index`; an index outside the XF list gives XF 0's.
  virtual CellFormat GetFormatList(int index) = 0;
  // The XF index of an XF equal to `format`, appended when there is none.
  virtual int AddFormat(const CellFormat& format) = 0;
};

}  // namespace xls::text
