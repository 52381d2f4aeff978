/*
 * Keeps a cell's number as a double inside the record body, where GetValue and SetValue read and
 * write it directly.
 */
#include "xls/biff/number_record.h"

#include "xls/biff/cell_record_checks.h"
#include "xls/biff/cell_value_text.h"

namespace xls::biff {

NumberRecord::NumberRecord(uint16_t id, RecordBody data)
    : CellRecord(id, CheckedBody(id, std::move(data), kBodySize)) {}

// The value is not a parameter; callers set it afterwards through SetValue.
std::unique_ptr<NumberRecord> NumberRecord::CreateFromData(int row, int col, int xf) {
  return std::make_unique<NumberRecord>(
      kId, NewCellData(kBodySize, static_cast<uint16_t>(row), static_cast<uint16_t>(col), static_cast<uint16_t>(xf)));
}

Variant NumberRecord::GetValue() const { return Variant::Number(GetDoubleAt(kValueOffset)); }

void NumberRecord::SetValue(const Variant& value) {
  // Checked before the write, so a rejected value leaves the stored number as it was.
  if (value.kind() != Variant::Kind::kNumber && value.kind() != Variant::Kind::kDateTime) {
    throw XlsError(messages::Format(messages::kInvalidCellValue, {VariantText(value)}));
  }
  SetDoubleAt(kValueOffset, value.AsNumber());
}

std::unique_ptr<BaseRecord> NumberRecord::DoCopyTo() const { return std::make_unique<NumberRecord>(*this); }

}  // namespace xls::biff
