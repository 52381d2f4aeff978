#pragma once
// NAME (0x0018): a defined name. Kept in the globals' name list and written
// back as loaded, apart from its sheet scope when sheets move; the
// accessors read the fields a name editor needs.
//
// Body: u16 options (0x0001 hidden, 0x0020 built-in), u8 shortcut key, u8
// name length (characters), u16 formula size, u16 reserved, u16 sheet scope
// (1-based sheet, 0 for the workbook), four u8 lengths of the menu,
// description, help and status texts, the name (one flags byte, then 8- or
// 16-bit characters; a built-in name is one character: its code), the
// formula tokens, then those four texts.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

// The one token of a name that stands for a block of one sheet: a 3-D
// reference or area through an EXTERNSHEET entry (0-based rows and columns).
struct NameArea {
  uint16_t extern_sheet = 0;
  uint16_t first_row = 0;
  uint16_t last_row = 0;
  uint16_t first_col = 0;
  uint16_t last_col = 0;
  bool operator==(const NameArea&) const = default;
};

class NameRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdName;
  static constexpr uint16_t kHidden = 0x0001;
  static constexpr uint16_t kBuiltIn = 0x0020;
  // Built-in name code of an auto-filter's range.
  static constexpr uint8_t kFilterDatabase = 0x0D;
  using BaseRecord::BaseRecord;

  // A name whose formula is `area`; `name` is UTF-8 (ignored for a built-in
  // name, whose code is `builtin_code`); `sheet_scope` 1-based, 0 global.
  static std::unique_ptr<NameRecord> Create(uint16_t options, const std::string& name, uint8_t builtin_code,
                                            uint16_t sheet_scope, const NameArea& area);

  uint16_t Options() const { return GetU16At(0); }
  bool IsBuiltIn() const { return (Options() & kBuiltIn) != 0; }
  // The built-in code (first character) of a built-in name.
  uint8_t BuiltInCode() const;
  // The name in UTF-8; a built-in name gives its conventional text
  // ("_FilterDatabase", "Print_Area", ...).
  std::string Name() const;
  // The conventional text of a built-in name's code; the code itself when unknown.
  static std::string BuiltInName(uint8_t code);
  std::span<const uint8_t> Formula() const;
  // The area of a formula that is exactly one 3-D reference or area; none otherwise.
  std::optional<NameArea> Area() const;
  // Replaces the formula by one 3-D area (the texts after it are kept).
  void SetArea(const NameArea& area);

  // The formula tokens of one 3-D area.
  static std::vector<uint8_t> AreaTokens(const NameArea& area);

  // The sheet the name belongs to (u16 at 8): 1-based, 0 for a name of the
  // whole workbook, and 0 as well for a body too short to hold it.
  uint16_t SheetScope() const { return DataSize() >= kScopeOffset + 2 ? GetU16At(kScopeOffset) : 0; }
  // Changes nothing on a body too short to hold the scope.
  void SetSheetScope(uint16_t scope);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kScopeOffset = 8;
  // Offset of the formula in the body.
  size_t FormulaOffset() const;
};

}  // namespace xls::biff
