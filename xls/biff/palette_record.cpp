/*
 * Builds the standard palette and reads or replaces single colours in the body. The count stored
 * at 0 sets the valid index range for both accessors, so SetColor can change a colour but not add
 * one.
 */
#include "xls/biff/palette_record.h"

#include <string>

#include "xls/biff/default_palette.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

PaletteRecord::PaletteRecord(uint16_t id, RecordBody data) : BaseRecord(id, std::move(data)) {}

std::unique_ptr<BaseRecord> PaletteRecord::DoCopyTo() const { return std::make_unique<PaletteRecord>(*this); }

std::unique_ptr<PaletteRecord> PaletteRecord::CreateStandard() {
  // The offset one past the last colour is the body size: 2 + 4 * 56 = 226.
  std::vector<uint8_t> body(ColorOffset(biff::kPaletteSize), 0);
  PutU16(&body[kCountOffset], biff::kPaletteSize);
  for (int i = 0; i < biff::kPaletteSize; ++i) PutU32(&body[ColorOffset(i)], biff::DefaultPalette()[i]);
  return std::make_unique<PaletteRecord>(kId, std::move(body));
}

uint32_t PaletteRecord::GetColor(int index) const {
  if (index < 0 || index >= Count()) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange, {std::to_string(index), "Palette Color Index", "0",
                                                                  std::to_string(Count() - 1)}));
  }
  return GetU32At(ColorOffset(index));
}

void PaletteRecord::SetColor(int index, uint32_t value) {
  // Tested before the offset is computed, as a negative index would turn into a huge size_t.
  if (index < 0 || index >= Count()) {
    throw XlsError(messages::Format(messages::kTooManyEntries, {std::to_string(index), std::to_string(Count() - 1)}));
  }
  SetU32At(ColorOffset(index), value);
}

}  // namespace xls::biff
