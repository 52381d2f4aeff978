/*
 * Translates between the indexes formulas store and the sheet and name texts people read, using
 * the workbook's globals. One group of methods turns an index into text; on failure they return
 * false and leave the output strings alone. The other finds an index for a text or a sheet range.
 * Name indexes are 1-based with 0 for not found, while sheet and extern-sheet indexes are 0-based.
 * ExternSheetFor is the one lookup that may change the workbook, by adding the reference it needs.
 */
#include "xls/model/workbook_formula_context.h"

#include <algorithm>
#include <cctype>

#include "xls/biff/sup_book_record.h"
#include "xls/common/little_endian.h"
#include "xls/common/utf.h"
#include "xls/model/workbook_globals.h"

namespace xls::model {

namespace {

constexpr uint16_t kNameBuiltIn = 0x0020;
constexpr size_t kNameHeader = 14;

// The names the spreadsheet gives to built-in names, by their one-character code.
constexpr std::string_view kBuiltInNames[] = {
    "Consolidate_Area", "Auto_Open",   "Auto_Close",   "Extract",     "Database",
    "Criteria",         "Print_Area",  "Print_Titles", "Recorder",    "Data_Form",
    "Auto_Activate",    "Auto_Deactivate", "Sheet_Title", "_FilterDatabase"};

// Ignores case byte by byte. The size test comes first because std::equal reads as many bytes of b
// as a has; the casts are needed because toupper is undefined for negative values.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Fills the view from a NAME record. Use it only after a true result: sheet is already set when
// the later length check fails. The tokens are a span over the record's bytes, not a copy.
bool ReadNameRecord(const biff::BaseRecord& record, NameRecordView& view) {
  const auto& data = record.Data();
  const size_t size = record.DataSize();
  // The extra byte is the flag byte before the characters, read below even for an empty name.
  if (size < kNameHeader + 1) return false;
  const uint16_t options = GetU16(data.data());
  const size_t length = data[3];
  const size_t token_size = GetU16(data.data() + 4);
  view.sheet = GetU16(data.data() + 8);
  const bool wide = (data[kNameHeader] & 0x01) != 0;
  const size_t name_bytes = length * (wide ? 2 : 1);
  const size_t token_offset = kNameHeader + 1 + name_bytes;
  // Checked before any character is read, so it guards the name as well as the tokens. A wide name
  // of 5 characters puts the tokens at 14 + 1 + 10 = 25.
  if (token_offset + token_size > size) return false;
  std::u16string chars;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t* p = data.data() + kNameHeader + 1 + i * (wide ? 2 : 1);
    chars.push_back(wide ? static_cast<char16_t>(GetU16(p)) : static_cast<char16_t>(*p));
  }
  // A built-in name is stored as a single code: 6 gives Print_Area. Codes past the table fall
  // through and are kept as plain text.
  if ((options & kNameBuiltIn) != 0 && length == 1 && chars[0] < std::size(kBuiltInNames)) {
    view.name = std::string(kBuiltInNames[chars[0]]);
  } else {
    view.name = Utf16ToUtf8(chars);
  }
  view.token_offset = token_offset;
  view.token_size = token_size;
  // Runs to the end of the record, so it can be longer than token_size.
  view.tokens = std::span<const uint8_t>(data.data() + token_offset, size - token_offset);
  return true;
}

bool WorkbookFormulaContext::ExternSheetNames(int index, std::string& first, std::string& last) const {
  References& references = globals_.references();
  const auto& refs = references.ExternRefs();
  if (index < 0 || index >= static_cast<int>(refs.size())) return false;
  const ExternRef& ref = refs[static_cast<size_t>(index)];
  // Sheet names are known here only for this workbook's own entries.
  if (ref.SupBookRecord != references.LocalSupBook()) return false;
  const int count = globals_.SheetCount();
  if (ref.FirstSheet >= count || ref.LastSheet >= count) return false;
  first = globals_.GetSheetName(ref.FirstSheet);
  last = globals_.GetSheetName(ref.LastSheet);
  return true;
}

bool WorkbookFormulaContext::NameText(int index, std::string& name) const {
  const auto& names = globals_.Names();
  // Formulas count names from 1, so 0 is refused and index 1 reads entry 0.
  if (index < 1 || index > names.Count()) return false;
  NameRecordView view;
  if (!ReadNameRecord(*names[index - 1], view)) return false;
  name = view.name;
  return true;
}

bool WorkbookFormulaContext::ExternNameText(int extern_sheet, int index, std::string& name) const {
  References& references = globals_.references();
  const auto& refs = references.ExternRefs();
  if (extern_sheet < 0 || extern_sheet >= static_cast<int>(refs.size())) return false;
  const int book = refs[static_cast<size_t>(extern_sheet)].SupBookRecord;
  if (book >= references.SupBookCount()) return false;
  const biff::BaseRecordList& names = references.SupBook(book)->ExternNames();
  if (index < 1 || index > names.Count()) return false;
  // EXTERNNAME: options u16, reserved u32, then the name with a 1-byte length.
  const biff::BaseRecord& record = *names[index - 1];
  if (record.DataSize() < 8) return false;
  const size_t length = record.Data()[6];
  const bool wide = (record.Data()[7] & 0x01) != 0;
  // The fixed part, length and flags included, takes 8 bytes; 5 wide characters need a record of
  // at least 18.
  if (8 + length * (wide ? 2 : 1) > record.DataSize()) return false;
  std::u16string chars;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t* p = record.Data().data() + 8 + i * (wide ? 2 : 1);
    chars.push_back(wide ? static_cast<char16_t>(GetU16(p)) : static_cast<char16_t>(*p));
  }
  name = Utf16ToUtf8(chars);
  return true;
}

int WorkbookFormulaContext::FindSheet(std::string_view name) const {
  for (int i = 0; i < globals_.SheetCount(); ++i) {
    if (SameText(globals_.GetSheetName(i), name)) return i;
  }
  return -1;
}

int WorkbookFormulaContext::ExternSheetFor(int first, int last) {
  References& references = globals_.references();
  // The entry has to name the workbook's own SUPBOOK, so one is added first when missing and its
  // index is read afterwards.
  if (references.LocalSupBook() < 0) {
    references.AddSupBook(biff::SupBookRecord::CreateEmpty(static_cast<uint16_t>(globals_.SheetCount())));
  }
  const auto local = static_cast<uint16_t>(references.LocalSupBook());
  const auto& refs = references.ExternRefs();
  for (size_t i = 0; i < refs.size(); ++i) {
    // An equal entry is reused, so repeated calls for the same range return the same index.
    if (refs[i].SupBookRecord == local && refs[i].FirstSheet == first && refs[i].LastSheet == last) {
      return static_cast<int>(i);
    }
  }
  references.AddExternRef(ExternRef{local, static_cast<uint16_t>(first), static_cast<uint16_t>(last)});
  return static_cast<int>(references.ExternRefs().size() - 1);
}

int WorkbookFormulaContext::FindName(std::string_view name) const {
  const auto& names = globals_.Names();
  // First workbook-wide match, kept as the fallback; 0 means none yet.
  int global = 0;
  for (int i = 0; i < names.Count(); ++i) {
    NameRecordView view;
    if (!ReadNameRecord(*names[i], view) || !SameText(view.name, name)) continue;
    // The record counts sheets from 1 and sheet_ from 0. A name local to this sheet wins even
    // behind a workbook-wide one: with sheet_ 2, a match at entry 0 for sheet 0 and one at entry 3
    // for sheet 3, the result is 4.
    if (view.sheet == sheet_ + 1) return i + 1;
    if (view.sheet == 0 && global == 0) global = i + 1;
  }
  return global;
}

}  // namespace xls::model
