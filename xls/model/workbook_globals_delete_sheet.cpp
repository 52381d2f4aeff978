// WorkbookGlobals::DeleteSheet: the global records after a sheet is deleted.
#include <algorithm>
#include <cctype>
#include <span>
#include <string>
#include <vector>

#include "xls/biff/window1_record.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/model/workbook_globals.h"

namespace xls::model {
namespace {

// NAME body: option flags (u16) at 0, name length (u8) at 3, sheet scope
// (u16, 1-based, 0 for the whole workbook) at 8, the name from 14 (a flags
// byte, then 8- or 16-bit characters).
constexpr size_t kNameOptions = 0;
constexpr size_t kNameLength = 3;
constexpr size_t kNameScope = 8;
constexpr size_t kNameText = 14;
constexpr uint16_t kNameHidden = 0x0001;
constexpr uint16_t kNameBuiltIn = 0x0020;

uint8_t U8At(std::span<const uint8_t> body, size_t offset) {
  if (offset >= body.size()) ThrowFileInvalid();
  return body[offset];
}

uint16_t Scope(const biff::BaseRecord& name) { return GetU16(name.Body(), kNameScope); }

// The name's identity for a clash: built-in flag and upper-cased text.
std::u16string NameKey(const biff::BaseRecord& name) {
  const auto body = name.Body();
  const size_t length = U8At(body, kNameLength);
  const bool wide = (U8At(body, kNameText) & 0x01) != 0;
  std::u16string key(1, (GetU16(body, kNameOptions) & kNameBuiltIn) != 0 ? u'B' : u'N');
  for (size_t i = 0; i < length; ++i) {
    const char16_t c = wide ? GetU16(body, kNameText + 1 + 2 * i) : U8At(body, kNameText + 1 + i);
    key.push_back(c < 128 ? static_cast<char16_t>(std::toupper(c)) : c);
  }
  return key;
}

void SetName(biff::BaseRecord& name, uint16_t scope, bool hide) {
  std::vector<uint8_t> body = name.Data().ToVector();
  PutU16(body.data() + kNameScope, scope);
  if (hide) PutU16(body.data() + kNameOptions, static_cast<uint16_t>(GetU16(body.data()) | kNameHidden));
  name.SetData(biff::RecordBody(body));  // same size: no list to adapt
}

}  // namespace

void WorkbookGlobals::DeleteSheet(int index) {
  CheckSheetIndex(index);
  if (has_macro_) throw XlsError(std::string(messages::kCantDeleteSheetWithMacros));
  if (SheetCount() <= 1) throw XlsError(std::string(messages::kCantDeleteLastSheet));
  const auto scope = static_cast<uint16_t>(index + 1);
  // Every check first: past this point nothing fails.
  for (int i = 0; i < names_.Count(); ++i) {
    if (Scope(*names_[i]) != scope) continue;
    const std::u16string key = NameKey(*names_[i]);
    for (int k = 0; k < names_.Count(); ++k) {
      if (Scope(*names_[k]) == 0 && NameKey(*names_[k]) == key) {
        throw XlsError(std::string(messages::kDeletedSheetNameClash));
      }
    }
  }

  bound_sheets_.Delete(index);
  for (int i = 0; i < names_.Count(); ++i) {
    if (Scope(*names_[i]) == scope) SetName(*names_[i], 0, true);
  }
  // The deleted sheet's own references first; then the later sheets, their
  // references and their names' scopes move down like an insertion's.
  references_.DeleteSheet(index);
  ShiftSheetReferences(index + 1, -1);
  if (window1_ != nullptr) {
    const int active = ActiveSheet();
    const int first_visible = window1_->FirstSheetVisible();
    if (active > index || active >= SheetCount()) SetActiveSheet(std::max(active - 1, 0));
    window1_->SetFirstSheetVisible(
        static_cast<uint16_t>(std::min(first_visible > index ? first_visible - 1 : first_visible, SheetCount() - 1)));
  }
}

}  // namespace xls::model
