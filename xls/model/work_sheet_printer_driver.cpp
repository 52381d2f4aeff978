// The PLS record of a worksheet: the printer driver's own settings, kept as
// bytes the engine does not read.
#include <memory>
#include <vector>

#include "xls/biff/pls_record.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/record_list.h"
#include "xls/model/work_sheet.h"

namespace xls::model {

std::vector<uint8_t> WorkSheet::PrinterDriverSettings() const {
  std::vector<uint8_t> bytes;
  for (const biff::BaseRecord* part = printer_driver_settings_; part != nullptr; part = part->Continue()) {
    const auto body = part->Body();
    bytes.insert(bytes.end(), body.begin(), body.end());
  }
  return bytes;
}

bool WorkSheet::SetPrinterDriverSettings(const std::vector<uint8_t>& bytes) {
  for (biff::BaseRecordList* list : {misc_records1_.get(), misc_records2_.get()}) {
    const int index = list->IndexOf(printer_driver_settings_);
    if (printer_driver_settings_ == nullptr || index < 0) continue;
    // A new record rather than a new body: the old one may carry CONTINUE
    // parts, and replacing it lets the list count the size change.
    auto record = std::make_unique<biff::PlsRecord>(biff::kIdPls, biff::RecordBody(bytes));
    printer_driver_settings_ = record.get();
    list->SetItem(index, std::move(record));
    return true;
  }
  return false;
}

}  // namespace xls::model
