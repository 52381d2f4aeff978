#pragma once
// What the auto-fit needs to know of an XF: its number format, its font's
// size and weight, and whether it wraps. Read from the globals once per XF
// and kept, since a sheet's cells share a few XFs.

#include <string>
#include <vector>

namespace xls::model {

class WorkbookGlobals;

struct CellDisplayStyle {
  std::string number_format;  // "" = General
  int font_size20 = 200;      // 1/20 point
  bool bold = false;
  bool wrap = false;
};

class CellDisplayStyles {
 public:
  // Reads from `globals` (not owned), which must outlive this object and
  // not change its XFs while it is used.
  explicit CellDisplayStyles(WorkbookGlobals& globals);

  // The style of XF `xf`; an XF outside the list reads as XF 0.
  const CellDisplayStyle& Of(int xf);
  // The size of the workbook's default font (FONT 0), whose digit width is
  // the unit of column widths.
  int DefaultFontSize20() const { return default_font_size20_; }
  bool Date1904() const { return date1904_; }

 private:
  WorkbookGlobals& globals_;
  std::vector<CellDisplayStyle> styles_;
  std::vector<bool> known_;
  int default_font_size20_ = 200;
  bool date1904_ = false;
};

}  // namespace xls::model
