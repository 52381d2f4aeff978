/*
 * Reads and writes the printer-dependent page setup fields, which share one validity bit in the
 * options word. The getters test that bit before touching the body, and the setters all go through
 * SetPrinterField, which stores the value and clears the bit.
 */
#include "xls/biff/setup_record.h"

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

uint16_t SetupRecord::PaperSize() const { return NoPrinterData() ? 0 : GetU16At(kPaperSizeOffset); }
uint16_t SetupRecord::Scale() const { return NoPrinterData() ? 100 : GetU16At(kScaleOffset); }
uint16_t SetupRecord::HPrintRes() const { return NoPrinterData() ? 100 : GetU16At(kHResOffset); }
uint16_t SetupRecord::VPrintRes() const { return NoPrinterData() ? 100 : GetU16At(kVResOffset); }
uint16_t SetupRecord::Copies() const { return NoPrinterData() ? 1 : GetU16At(kCopiesOffset); }

void SetupRecord::SetPrinterField(size_t offset, uint16_t value) {
  SetU16At(offset, value);
  // Without this the new value would still read as its default. The bit covers five fields, so
  // setting one makes the other four return their stored words too; options 0x0006 become 0x0002.
  SetU16At(kOptionsOffset, static_cast<uint16_t>(PrintOptions() & ~kNoPrinterData));
}

void SetupRecord::SetPaperSize(uint16_t value) { SetPrinterField(kPaperSizeOffset, value); }
void SetupRecord::SetScale(uint16_t value) { SetPrinterField(kScaleOffset, value); }
void SetupRecord::SetHPrintRes(uint16_t value) { SetPrinterField(kHResOffset, value); }
void SetupRecord::SetVPrintRes(uint16_t value) { SetPrinterField(kVResOffset, value); }
void SetupRecord::SetCopies(uint16_t value) { SetPrinterField(kCopiesOffset, value); }

void SetupRecord::SetValue(std::vector<uint8_t> body) {
  // The last field, copies, ends at byte 34, so this size covers every offset used here.
  XlsAssert(body.size() == kBodySize, messages::kAssertSetupRecord);
  SetData(std::move(body));
}

std::unique_ptr<BaseRecord> SetupRecord::DoCopyTo() const { return std::make_unique<SetupRecord>(*this); }

}  // namespace xls::biff
