#pragma once
// The FONT records of the workbook globals. List position p is font index p
// for p up to 3 and p + 1 from 4 on: there is no font index 4.

#include <memory>

#include "xls/biff/font_record.h"
#include "xls/biff/record_list.h"
#include "xls/common/cell_font.h"

namespace xls::model {

class FontRecordList : public biff::BaseRecordList {
 public:
  int Add(std::unique_ptr<biff::FontRecord> record);
  biff::FontRecord* Font(int position) const { return static_cast<biff::FontRecord*>((*this)[position]); }

  // Font index of the first FONT record whose body equals the one built from
  // `font`; the new record is appended when none does. A new font whose
  // index would pass kMaxFontIndex fails with "Too many entries for this kind
  // of record (%d out of a maximum of %d)" and the list stays as it was.
  int AddFont(const CellFont& font);
  static constexpr int kMaxFontIndex = 0xFFFF;

  static int PositionToFontIndex(int position) { return biff::FontRecord::PositionToFontIndex(position); }
  static int FontIndexToPosition(int font_index) { return biff::FontRecord::FontIndexToPosition(font_index); }
};

}  // namespace xls::model
