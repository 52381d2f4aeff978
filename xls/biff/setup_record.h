#pragma once
// SETUP (0x00A1): a sheet's page setup. While option bit 0x0004 ("no printer
// data") is set, paper size, scale, resolutions and copies read as their
// defaults (0, 100, 100, 100, 1); setting any of them clears the bit.
//
// Body (34 bytes):
//   0  u16     paper size
//   2  u16     scale in percent
//   4  u16     first page number
//   6  u16     pages to fit the width to
//   8  u16     pages to fit the height to
//  10  u16     options (only the low 8 bits are written)
//  12  u16     horizontal print resolution
//  14  u16     vertical print resolution
//  16  double  header margin in inches
//  24  double  footer margin in inches
//  32  u16     number of copies

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class SetupRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdSetup;
  static constexpr uint16_t kNoPrinterData = 0x0004;
  static constexpr size_t kBodySize = 34;

  using BaseRecord::BaseRecord;
  uint16_t PaperSize() const;
  void SetPaperSize(uint16_t value);
  uint16_t Scale() const;
  void SetScale(uint16_t value);
  uint16_t FitWidth() const { return GetU16At(kFitWidthOffset); }
  void SetFitWidth(uint16_t value) { SetU16At(kFitWidthOffset, value); }
  uint16_t FitHeight() const { return GetU16At(kFitHeightOffset); }
  void SetFitHeight(uint16_t value) { SetU16At(kFitHeightOffset, value); }
  uint16_t PrintOptions() const { return GetU16At(kOptionsOffset); }
  // Keeps only the low 8 bits.
  void SetPrintOptions(uint16_t value) { SetU16At(kOptionsOffset, value & 0x00FF); }
  uint16_t HPrintRes() const;
  void SetHPrintRes(uint16_t value);
  uint16_t VPrintRes() const;
  void SetVPrintRes(uint16_t value);
  double HeaderMargin() const { return GetDoubleAt(kHeaderMarginOffset); }
  void SetHeaderMargin(double value) { SetDoubleAt(kHeaderMarginOffset, value); }
  double FooterMargin() const { return GetDoubleAt(kFooterMarginOffset); }
  void SetFooterMargin(double value) { SetDoubleAt(kFooterMarginOffset, value); }
  uint16_t Copies() const;
  void SetCopies(uint16_t value);
  // Replaces the whole body; assertion "Error in Setup Record" unless 34 bytes.
  void SetValue(std::vector<uint8_t> body);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kPaperSizeOffset = 0;
  static constexpr size_t kScaleOffset = 2;
  static constexpr size_t kFitWidthOffset = 6;
  static constexpr size_t kFitHeightOffset = 8;
  static constexpr size_t kOptionsOffset = 10;
  static constexpr size_t kHResOffset = 12;
  static constexpr size_t kVResOffset = 14;
  static constexpr size_t kHeaderMarginOffset = 16;
  static constexpr size_t kFooterMarginOffset = 24;
  static constexpr size_t kCopiesOffset = 32;

  bool NoPrinterData() const { return (PrintOptions() & kNoPrinterData) != 0; }
  void SetPrinterField(size_t offset, uint16_t value);
};

}  // namespace xls::biff
