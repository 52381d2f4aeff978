#pragma once
// The names of a workbook's sheets, kept sorted for lookups. Each item is a
// base name and a number suffix (0 for none); the full name is the base
// followed by the number in decimal. Names compare by length first, then code
// unit by code unit, so uniqueness is case-sensitive.

#include <cstdint>
#include <string>
#include <vector>

namespace xls::model {

struct WideContainer {
  std::u16string S;
  int32_t n = 0;
  std::u16string FullName() const;
};

class SheetNameList {
 public:
  // Adds a name as is; throws "Sheet name already exists: %s" for a name in use.
  void Add(const std::u16string& name);
  // Adds a name made unique by a number suffix and returns the full name
  // (with Sheet1 and Sheet present, Sheet gives Sheet2 and Sheet1 gives Sheet11).
  std::u16string AddUniqueName(const std::u16string& name);
  // Removes the entry whose full name is `sheet_name`.
  void DeleteSheet(const std::u16string& sheet_name);
  // Replaces old_name by new_name; nothing when both are equal. A new name in
  // use fails with "Sheet name already exists: %s" and changes nothing.
  void Rename(const std::u16string& old_name, const std::u16string& new_name);
  // Index of the first entry whose base name is `s`.
  bool FindRootString(const std::u16string& s, int& index) const;
  // Index of the entry whose full name is `s`, or the insertion position.
  bool FindFullString(const std::u16string& s, int& index) const;

  int Count() const { return static_cast<int>(items_.size()); }
  const WideContainer& operator[](int index) const { return items_[index]; }
  void Clear() { items_.clear(); }

  // Cuts a name to 31 characters and replaces / \ ? [ ] * by _ and : by .
  static std::u16string MakeValidSheetName(const std::u16string& name);

 private:
  void Insert(WideContainer item);
  std::vector<WideContainer> items_;  // sorted by full name
};

}  // namespace xls::model
