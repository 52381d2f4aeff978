/*
 * Edits the options and zoom of a sheet's window record. A flag change reads the whole options
 * word and writes it back, so the other bits survive.
 */
#include "xls/biff/window2_record.h"

#include <algorithm>

namespace xls::biff {

Window2Record::Window2Record(const Window2Record& other) : BaseRecord(other) {
  // Only one sheet is selected: a copied sheet starts unselected.
  if (DataSize() >= kOptionsOffset + 2) SetSelected(false);
}

void Window2Record::SetFlag(uint16_t mask, bool value) {
  SetOptions(value ? static_cast<uint16_t>(Options() | mask) : static_cast<uint16_t>(Options() & ~mask));
}

// A zoom of 5 is stored as 10.
void Window2Record::SetSheetZoom(int value) {
  SetU16At(kZoomOffset, static_cast<uint16_t>(std::clamp(value, 10, 400)));
}

std::unique_ptr<BaseRecord> Window2Record::DoCopyTo() const { return std::make_unique<Window2Record>(*this); }

}  // namespace xls::biff
