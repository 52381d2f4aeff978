#pragma once
// The XF records of the workbook globals; the XF index of a cell is the list
// position. Records are only appended or replaced in place, so indexes that
// cells hold stay valid.

#include <memory>
#include <vector>

#include "xls/biff/record_list.h"
#include "xls/biff/xf_record.h"

namespace xls::model {

class FontRecordList;

class XFRecordList : public biff::BaseRecordList {
 public:
  int Add(std::unique_ptr<biff::XFRecord> record);
  biff::XFRecord* XF(int position) const { return static_cast<biff::XFRecord*>((*this)[position]); }

  // True and the position of the first XF whose body equals xf's byte for
  // byte, else false and -1.
  bool FindFormat(const biff::XFRecord& xf, int& index) const;
  // Flags, indexed by colour number 0 to color_count - 1, of the colours the
  // XF records show (borders with a style, fill, font).
  std::vector<bool> GetUsedColors(int color_count, const FontRecordList& font_list) const;
};

}  // namespace xls::model
