/*
 * Writes a bare header, id then body length 0: the 4 bytes GetSize counts.
 */
#include "xls/biff/template_record.h"

namespace xls::biff {

void TemplateRecord::SaveNewRecord(ByteWriter& workbook) {
  workbook.Write16(kId);
  workbook.Write16(0);
}

std::unique_ptr<BaseRecord> TemplateRecord::DoCopyTo() const { return std::make_unique<TemplateRecord>(*this); }

}  // namespace xls::biff
