#pragma once
// What the formula texts need of the workbook: the sheets behind the
// EXTERNSHEET entries, the defined names, and the shared or array formula a
// tExp token points at. The model implements it; this layer knows no record
// list.

#include <cstdint>
#include <string>
#include <string_view>

namespace xls::formula {

class FormulaContext {
 public:
  virtual ~FormulaContext() = default;

  // The sheet names of EXTERNSHEET entry `index` (first and last of a 3-D
  // span; equal for one sheet). False when the entry names no sheet of a
  // workbook the engine can spell (it is then written as #REF!).
  virtual bool ExternSheetNames(int index, std::string& first, std::string& last) const = 0;
  // The text of defined name `index` (1-based, as tName counts); false when none.
  virtual bool NameText(int index, std::string& name) const = 0;
  // The text of external name `index` (1-based) of the workbook behind EXTERNSHEET entry `extern_sheet`.
  virtual bool ExternNameText(int extern_sheet, int index, std::string& name) const = 0;

  // Compiling: the 0-based sheet called `name` (any case), or -1.
  virtual int FindSheet(std::string_view name) const = 0;
  // The EXTERNSHEET entry for sheets `first`..`last` of this workbook, added when missing.
  virtual int ExternSheetFor(int first, int last) = 0;
  // The 1-based index of the defined name `name` (any case) seen from the
  // formula's sheet, or 0.
  virtual int FindName(std::string_view name) const = 0;
};

// The base cell of a formula: relative tokens of shared formulas (tRefN,
// tAreaN) count from it. 0-based.
struct CellPosition {
  int row = 0;
  int col = 0;
};

}  // namespace xls::formula
