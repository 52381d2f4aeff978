/*
 * Lowers a width above 255 in the record's own body before writing, so Width() returns 255
 * afterwards.
 */
#include "xls/biff/def_col_width_record.h"

namespace xls::biff {

void DefColWidthRecord::SaveToStream(ByteWriter& workbook) {
  // A body too short to hold a width is written unchanged.
  if (DataSize() >= kWidthOffset + 2 && Width() > kMaxWidth) SetWidth(kMaxWidth);
  BaseRecord::SaveToStream(workbook);
}

std::unique_ptr<BaseRecord> DefColWidthRecord::DoCopyTo() const { return std::make_unique<DefColWidthRecord>(*this); }

}  // namespace xls::biff
