/*
 * Searches XF records by body and merges their colour flags, walking the list in position order
 * and passing over empty slots.
 */
#include "xls/model/xf_record_list.h"

#include "xls/model/font_record_list.h"
#include "xls/model/xf_format.h"

namespace xls::model {

// XF() casts without a check, relying on this typed parameter.
int XFRecordList::Add(std::unique_ptr<biff::XFRecord> record) { return BaseRecordList::Add(std::move(record)); }

bool XFRecordList::FindFormat(const biff::XFRecord& xf, int& index) const {
  for (int i = 0; i < Count(); ++i) {
    const biff::BaseRecord* existing = (*this)[i];
    if (existing != nullptr && existing->Data() == xf.Data()) {
      index = i;
      return true;
    }
  }
  index = -1;
  return false;
}

std::vector<bool> XFRecordList::GetUsedColors(int color_count, const FontRecordList& font_list) const {
  // A negative count becomes 0 first; cast directly, -1 would be a huge size.
  std::vector<bool> used(static_cast<size_t>(color_count > 0 ? color_count : 0), false);
  for (int i = 0; i < Count(); ++i) {
    if (XF(i) != nullptr) MarkXFColors(*XF(i), font_list, used);
  }
  return used;
}

}  // namespace xls::model
