/*
 * Edits and writes the workbook window record. The setter works through the base class's field
 * access, while saving patches only a copy of the body, so the record itself keeps its zeros.
 */
#include "xls/biff/window1_record.h"

#include <vector>

#include "xls/common/little_endian.h"

namespace xls::biff {

void Window1Record::SetActiveSheet(uint16_t value) {
  SetU16At(kActiveSheetOffset, value);
  SetU16At(kFirstVisibleTabOffset, 0);
  SetU16At(kSelectedTabCountOffset, 1);
}

void Window1Record::SaveToStream(ByteWriter& workbook) {
  // A zero-sized window would be invisible when the file is opened.
  std::vector<uint8_t> body = Data().ToVector();
  for (size_t offset : {kWidthOffset, kHeightOffset}) {
    // The size check passes over a field that a short body lacks.
    if (body.size() >= offset + 2 && GetU16(body.data() + offset) == 0) PutU16(body.data() + offset, 1);
  }
  SaveDataToStream(workbook, body.data());
  SaveContinueToStream(workbook);
}

std::unique_ptr<BaseRecord> Window1Record::DoCopyTo() const { return std::make_unique<Window1Record>(*this); }

}  // namespace xls::biff
