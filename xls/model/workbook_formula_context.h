#pragma once
// The workbook as the formula texts see it, from one sheet: sheet names by
// EXTERNSHEET entry (local SUPBOOK only), defined names by NAME record, and
// new EXTERNSHEET entries (with a local SUPBOOK when the workbook has none)
// for references a compiled text makes to other sheets.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "xls/formula/formula_context.h"

namespace xls::biff {
class BaseRecord;
}

namespace xls::model {

class WorkbookGlobals;

// The parts of a NAME record body the formulas need.
struct NameRecordView {
  std::string name;  // built-in names spelt out ("Print_Area")
  int sheet = 0;     // 1-based sheet of a local name, 0 for a global one
  std::span<const uint8_t> tokens;  // the parsed expression and its extra data
  size_t token_size = 0;
  size_t token_offset = 0;  // where the expression starts in the body
};
// Reads a NAME body; false when it is too short for what it announces.
bool ReadNameRecord(const biff::BaseRecord& record, NameRecordView& view);

class WorkbookFormulaContext : public formula::FormulaContext {
 public:
  // `sheet` is the 0-based sheet the formula belongs to.
  WorkbookFormulaContext(WorkbookGlobals& globals, int sheet) : globals_(globals), sheet_(sheet) {}

  bool ExternSheetNames(int index, std::string& first, std::string& last) const override;
  bool NameText(int index, std::string& name) const override;
  bool ExternNameText(int extern_sheet, int index, std::string& name) const override;
  int FindSheet(std::string_view name) const override;
  int ExternSheetFor(int first, int last) override;
  int FindName(std::string_view name) const override;

 private:
  WorkbookGlobals& globals_;
  int sheet_;
};

}  // namespace xls::model
