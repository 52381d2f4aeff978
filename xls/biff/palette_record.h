#pragma once
// PALETTE (0x0092): the workbook's own colours for colour indexes 8 onwards.
//
// Body:
//   0      u16  number of colours
//   2+4i   u32  colour i: red in the low byte, then green, then blue, high byte 0

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class PaletteRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdPalette;

  PaletteRecord(uint16_t id, RecordBody data);

  // The 56 default colours (226-byte body).
  static std::unique_ptr<PaletteRecord> CreateStandard();

  int Count() const { return GetU16At(kCountOffset); }
  // Colour `index` (0 to Count - 1); outside: "The index "%d" of the property
  // "Palette Color Index" is not in the range 0-(Count - 1)".
  uint32_t GetColor(int index) const;
  // Outside 0 to Count - 1: "Too many entries for this kind of record (%d out of a maximum of %d)".
  void SetColor(int index, uint32_t value);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kCountOffset = 0;
  static constexpr size_t kColorsOffset = 2;
  static constexpr size_t kColorSize = 4;

  static size_t ColorOffset(int index) { return kColorsOffset + kColorSize * static_cast<size_t>(index); }
};

}  // namespace xls::biff
