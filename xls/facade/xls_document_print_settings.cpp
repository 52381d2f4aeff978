// The print settings kept in SETUP (resolutions), PLS (the printer driver's
// bytes) and WSBOOL (automatic outline styles).
#include <algorithm>
#include <string>
#include <vector>

#include "xls/facade/active_sheet_checks.h"
#include "xls/facade/xls_document.h"

namespace xls::facade {
namespace {

// Reads and sets the print resolutions, the printer driver's bytes and the automatic outline
// styles of the active sheet. Without a worksheet the getters answer 600, no bytes or false, while
// the setters throw. A setter also throws through FailNotKept when the sheet has no place to keep
// the setting, and marks the document as modified only after the change.
[[noreturn]] void FailNotKept(const char* property) {
  throw XlsError(messages::Format(messages::kSettingNotKept, {property}));
}

// Accepts what an unsigned 16-bit field can hold, both ends included.
void CheckU16(int value, const char* property) {
  if (value < 0 || value > 65535) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange, {std::to_string(value), property, "0", "65535"}));
  }
}

// One record's body; longer driver data would need CONTINUE parts.
constexpr int kMaxPlsBytes = 8224;

}  // namespace

int XlsDocument::PrintXResolution() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  return sheet != nullptr ? sheet->PrintXResolution() : 600;
}

void XlsDocument::SetPrintXResolution(int value) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  CheckU16(value, "PrintXResolution");
  // Without a SETUP record the value would have nowhere to go, so the call is refused. The range
  // check comes first and is reported first.
  if (!sheet.HasSetup()) FailNotKept("PrintXResolution");
  sheet.SetPrintXResolution(value);
  MarkModified();
}

int XlsDocument::PrintYResolution() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  return sheet != nullptr ? sheet->PrintYResolution() : 600;
}

void XlsDocument::SetPrintYResolution(int value) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  CheckU16(value, "PrintYResolution");
  if (!sheet.HasSetup()) FailNotKept("PrintYResolution");
  sheet.SetPrintYResolution(value);
  MarkModified();
}

std::vector<uint8_t> XlsDocument::PrinterDriverSettings() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  return sheet != nullptr ? sheet->PrinterDriverSettings() : std::vector<uint8_t>{};
}

void XlsDocument::SetPrinterDriverSettings(const std::vector<uint8_t>& bytes) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  // Capped before the cast, so a huge length cannot wrap to a small or negative int. The cap of
  // 1073741824 is still far above kMaxPlsBytes and is refused below.
  const int size = static_cast<int>(std::min<size_t>(bytes.size(), 1u << 30));
  if (size < 1 || size > kMaxPlsBytes) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange, {std::to_string(size), "PrinterDriverSettings", "1",
                                                                  std::to_string(kMaxPlsBytes)}));
  }
  // Here the sheet itself answers whether it could keep the bytes, so there is no separate test
  // beforehand.
  if (!sheet.SetPrinterDriverSettings(bytes)) FailNotKept("PrinterDriverSettings");
  MarkModified();
}

bool XlsDocument::OutlineAutomaticStyles() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  return sheet != nullptr && sheet->OutlineAutomaticStyles();
}

void XlsDocument::SetOutlineAutomaticStyles(bool value) {
  model::WorkSheet& sheet = checks::Worksheet(ActiveWorkSheet());
  // The flag is kept in WSBOOL, so that record has to exist, as SETUP does for the resolutions.
  if (!sheet.HasWsBool()) FailNotKept("OutlineAutomaticStyles");
  sheet.SetOutlineAutomaticStyles(value);
  MarkModified();
}

}  // namespace xls::facade
