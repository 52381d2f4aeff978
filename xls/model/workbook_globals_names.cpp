// Defined names of the workbook globals, and the EXTERNSHEET entries their
// 3-D references go through.
#include <cctype>
#include <regex>

#include "xls/common/utf.h"
#include "xls/model/workbook_globals.h"

namespace xls::model {

namespace {

// Every UTF-16 unit from 0x80 up counts as a letter, both halves of a surrogate pair included.
// Digits, dots and question marks are allowed only after the first character.
bool IsNameStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'\\' || c >= 0x80;
}

bool IsNamePart(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'?'; }

// Case folding of the ASCII letters, enough to tell names apart the way a
// user types them.
std::u16string Folded(const std::string& name) {
  std::u16string text = Utf8ToUtf16(name);
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

}  // namespace

// Hands out a changeable record even from a const method, so lookups and edits share it. A change
// of the record's size must be reported to names_, as SetNameArea does.
biff::NameRecord& WorkbookGlobals::Name(int index) const {
  return static_cast<biff::NameRecord&>(*names_[index]);
}

// The scope must match exactly: a search in scope 2 does not fall back to workbook-wide names in
// scope 0. Built-in names are passed over; FindBuiltInName finds those by code.
int WorkbookGlobals::FindName(const std::string& name, int sheet_scope) const {
  const std::u16string wanted = Folded(name);
  for (int i = 0; i < names_.Count(); ++i) {
    const biff::NameRecord& record = Name(i);
    if (record.SheetScope() == sheet_scope && !record.IsBuiltIn() && Folded(record.Name()) == wanted) return i;
  }
  return -1;
}

int WorkbookGlobals::FindBuiltInName(uint8_t code, int sheet_scope) const {
  for (int i = 0; i < names_.Count(); ++i) {
    const biff::NameRecord& record = Name(i);
    if (record.SheetScope() == sheet_scope && record.IsBuiltIn() && record.BuiltInCode() == code) return i;
  }
  return -1;
}

int WorkbookGlobals::AddName(std::unique_ptr<biff::NameRecord> record) { return names_.Add(std::move(record)); }

void WorkbookGlobals::SetNameArea(int index, const biff::NameArea& area) {
  biff::NameRecord& record = Name(index);
  const int64_t before = record.TotalSize();
  record.SetArea(area);
  // The list keeps its own total. A record growing from 40 to 47 bytes adds 7; without this the
  // section size would no longer match what is written.
  names_.AdaptSize(record.TotalSize() - before);
}

// Removing from the end leaves the index of every other name unchanged. An empty list is left
// alone.
void WorkbookGlobals::DeleteLastName() {
  if (names_.Count() > 0) names_.Delete(names_.Count() - 1);
}

bool WorkbookGlobals::IsValidRangeName(const std::string& name) {
  const std::u16string text = Utf8ToUtf16(name);
  if (text.empty() || text.size() > 255 || !IsNameStart(text[0])) return false;
  for (const char16_t c : text) {
    if (!IsNamePart(c)) return false;
  }
  // Names a formula would read as a cell: A1 style (up to three letters and
  // a row) or R1C1 style (R, C, R2, C3, R2C3 ...).
  static const std::regex kA1(R"(^[A-Za-z]{1,3}[0-9]+$)");
  static const std::regex kR1C1(R"(^([Rr][0-9]*)?([Cc][0-9]*)?$)");
  // "ABC12", "R" and "r2c3" are refused, while "ABCD12" and "RC_1" pass. The second pattern also
  // matches empty text, which was ruled out above.
  return !std::regex_match(name, kA1) && !std::regex_match(name, kR1C1);
}

int WorkbookGlobals::LocalExternSheet(int sheet) {
  CheckSheetIndex(sheet);
  if (references_.LocalSupBook() < 0) {
    references_.AddSupBook(biff::SupBookRecord::CreateEmpty(static_cast<uint16_t>(SheetCount())));
  }
  // Read only now, because the index is negative until the local SUPBOOK exists.
  const auto local = static_cast<uint16_t>(references_.LocalSupBook());
  const std::vector<ExternRef>& refs = references_.ExternRefs();
  for (size_t i = 0; i < refs.size(); ++i) {
    if (refs[i].SupBookRecord == local && refs[i].FirstSheet == sheet && refs[i].LastSheet == sheet) {
      return static_cast<int>(i);
    }
  }
  references_.AddExternRef(ExternRef{local, static_cast<uint16_t>(sheet), static_cast<uint16_t>(sheet)});
  // `refs` has to be the live vector, not a copy: with 4 entries before the call its size is now
  // 5, and the new entry's index is 4.
  return static_cast<int>(refs.size()) - 1;
}

// The reverse of LocalExternSheet. Gives -1 for an index outside the table, another workbook, a
// span of several sheets, or a sheet number the workbook does not have.
int WorkbookGlobals::ExternSheetToSheet(int extern_sheet) const {
  const std::vector<ExternRef>& refs = references_.ExternRefs();
  if (extern_sheet < 0 || extern_sheet >= static_cast<int>(refs.size())) return -1;
  const ExternRef& ref = refs[static_cast<size_t>(extern_sheet)];
  if (references_.LocalSupBook() < 0 || ref.SupBookRecord != references_.LocalSupBook()) return -1;
  if (ref.FirstSheet != ref.LastSheet || ref.FirstSheet >= SheetCount()) return -1;
  return ref.FirstSheet;
}

}  // namespace xls::model
