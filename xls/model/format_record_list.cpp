/*
 * Looks up number formats by id and hands out ids for new format texts. The sorted_ flag tells
 * whether the list is in id order; Find and the creation of a new id depend on that order and sort
 * first when it is not set. Texts are compared record by record, so a match needs no sorting.
 */
#include "xls/model/format_record_list.h"

#include <algorithm>

#include "xls/common/utf.h"
#include "xls/model/builtin_formats.h"

namespace xls::model {

// The record may carry any id, so the order is no longer known.
int FormatRecordList::Add(std::unique_ptr<biff::FormatRecord> record) {
  sorted_ = false;
  return BaseRecordList::Add(std::move(record));
}

void FormatRecordList::Sort() {
  std::stable_sort(records_.begin(), records_.end(), [](const auto& a, const auto& b) {
    return static_cast<const biff::FormatRecord&>(*a).FormatId() < static_cast<const biff::FormatRecord&>(*b).FormatId();
  });
  sorted_ = true;
}

bool FormatRecordList::Find(int format_id, int& index) {
  if (!sorted_) Sort();
  // Lowest position whose id is not below format_id.
  int lo = 0;
  int hi = Count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (Format(mid)->FormatId() < format_id) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  index = lo;
  return lo < Count() && Format(lo)->FormatId() == format_id;
}

int FormatRecordList::AddFormat(const std::string& fmt) {
  const std::u16string wide = Utf8ToUtf16(fmt);
  for (int i = 0; i < Count(); ++i) {
    if (Format(i)->WideValue() == wide) return Format(i)->FormatId();
  }
  for (int id = 0; id < kBuiltInFormatCount; ++id) {
    if (BuiltInFormat(id) == fmt) return id;
  }
  if (!sorted_) Sort();
  int new_id = kFirstCustomFormatId;
  // With the list sorted, the last record has the highest id: 170 gives 171, while 49 still gives
  // 164.
  if (Count() > 0) new_id = std::max(new_id, Format(Count() - 1)->FormatId() + 1);
  Add(biff::FormatRecord::CreateFromData(fmt, static_cast<uint16_t>(new_id)));
  sorted_ = true;  // appended above the highest id
  return new_id;
}

std::string FormatRecordList::GetFormat(int format_id) {
  int index = 0;
  if (Find(format_id, index)) return Utf16ToUtf8(Format(index)->WideValue());
  return BuiltInFormat(format_id);
}

}  // namespace xls::model
