/*
 * Keeps the sheet names in one vector ordered by full name, so a lookup by full name is a binary
 * search, and the position it reports on a miss is where Insert places the new item. Add,
 * AddUniqueName and Rename all go through Insert, which refuses a name in use. A lookup by base
 * name scans the vector instead.
 */
#include "xls/model/sheet_name_list.h"

#include <algorithm>

#include "xls/common/messages.h"
#include "xls/common/utf.h"
#include "xls/common/xls_error.h"

namespace xls::model {
namespace {

constexpr size_t kMaxSheetNameLength = 31;

// Length first, then code unit by code unit: case-sensitive.
int CompareNames(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

[[noreturn]] void ThrowNameExists(const std::u16string& name) {
  throw XlsError(messages::Format(messages::kSheetNameExists, {Utf16ToUtf8(name)}));
}

}  // namespace

std::u16string WideContainer::FullName() const {
  if (n == 0) return S;
  const std::string digits = std::to_string(n);
  return S + std::u16string(digits.begin(), digits.end());
}

// On a miss `index` is the first item greater than `s`, or Count(). With Zoo and Data1 in the
// list, Main gives 1: it is longer than Zoo and shorter than Data1.
bool SheetNameList::FindFullString(const std::u16string& s, int& index) const {
  int lo = 0;
  int hi = Count() - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = CompareNames(items_[mid].FullName(), s);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      index = mid;
      return true;
    }
  }
  index = lo;
  return false;
}

// Shorter full names come first, so among items with the same base this finds the lowest number.
bool SheetNameList::FindRootString(const std::u16string& s, int& index) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[i].S == s) {
      index = i;
      return true;
    }
  }
  index = -1;
  return false;
}

void SheetNameList::Insert(WideContainer item) {
  int index = 0;
  if (FindFullString(item.FullName(), index)) ThrowNameExists(item.FullName());
  items_.insert(items_.begin() + index, std::move(item));
}

void SheetNameList::Add(const std::u16string& name) { Insert(WideContainer{name, 0}); }

std::u16string SheetNameList::AddUniqueName(const std::u16string& name) {
  int index = 0;
  int number = 0;
  if (FindRootString(name, index)) {
    number = items_[index].n + 1;
  } else if (FindFullString(name, index)) {
    // The plain name is taken as the full name of a numbered entry (Sheet2
    // made from Sheet): number it too rather than add a duplicate.
    number = 1;
  }
  // With Sheet and Sheet1 both added as they are, a new Sheet starts at 1, finds Sheet1 taken and
  // ends at 2. A number of 0 means that the name is free and stays plain.
  if (number != 0) {
    while (FindFullString(WideContainer{name, number}.FullName(), index)) ++number;
  }
  WideContainer item{name, number};
  // Built before `item` is moved from.
  std::u16string full = item.FullName();
  Insert(std::move(item));
  return full;
}

void SheetNameList::DeleteSheet(const std::u16string& sheet_name) {
  int index = 0;
  if (!FindFullString(sheet_name, index)) {
    throw XlsError(messages::Format(messages::kSheetNameNotFound, {Utf16ToUtf8(sheet_name)}));
  }
  items_.erase(items_.begin() + index);
}

void SheetNameList::Rename(const std::u16string& old_name, const std::u16string& new_name) {
  if (old_name == new_name) return;
  int old_index = 0;
  int new_index = 0;
  if (FindFullString(new_name, new_index)) ThrowNameExists(new_name);
  if (!FindFullString(old_name, old_index)) {
    throw XlsError(messages::Format(messages::kSheetNameNotFound, {Utf16ToUtf8(old_name)}));
  }
  // Both searches come before this erase, so a failure leaves the list whole. Erasing before
  // adding keeps old_index right, as an insertion could shift it.
  items_.erase(items_.begin() + old_index);
  Add(new_name);
}

// Length is counted in UTF-16 code units. The adding methods do not call this, so a caller applies
// it first; an empty name stays empty.
std::u16string SheetNameList::MakeValidSheetName(const std::u16string& name) {
  std::u16string result = name.substr(0, kMaxSheetNameLength);
  // Do not leave half of a surrogate pair at the cut.
  if (name.size() > kMaxSheetNameLength && (result.back() & 0xFC00) == 0xD800 &&
      (name[kMaxSheetNameLength] & 0xFC00) == 0xDC00) {
    // A pair at units 31 and 32 would leave its first half at the end, so the name shrinks to 30
    // units.
    result.pop_back();
  }
  for (char16_t& c : result) {
    switch (c) {
      case u'/': case u'\\': case u'?': case u'[': case u']': case u'*':
        c = u'_';
        break;
      case u':':
        c = u'.';
        break;
      default:
        break;
    }
  }
  return result;
}

}  // namespace xls::model
