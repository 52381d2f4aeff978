// Auto-filter records of a worksheet.
#include <vector>

#include "xls/biff/auto_filter_info_record.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/record_list.h"
#include "xls/model/work_sheet.h"

namespace xls::model {

void WorkSheet::SetAutoFilterInfo(int columns) {
  if (auto_filter_info_ == nullptr) {
    auto record = std::make_unique<biff::AutoFilterInfoRecord>(biff::kIdAutoFilterInfo, std::vector<uint8_t>(2, 0));
    // Take the raw pointer before the move empties the unique_ptr; the list then owns the record.
    auto_filter_info_ = record.get();
    misc_records1_->Add(std::move(record));
  }
  auto_filter_info_->SetDropDownCount(static_cast<uint16_t>(columns));
}

void WorkSheet::RemoveAutoFilterRecords() {
  for (biff::BaseRecordList* list : {misc_records1_.get(), misc_records2_.get()}) {
    // Runs from the end so a deletion leaves the indexes still to visit unchanged: with matches at
    // 4 and 5, 5 goes first.
    for (int i = list->Count() - 1; i >= 0; --i) {
      const biff::BaseRecord* record = (*list)[i];
      if (record == nullptr) continue;
      const uint16_t id = record->Id();
      if (id == biff::kIdAutoFilterInfo || id == biff::kIdAutoFilter || id == biff::kIdFilterMode) list->Delete(i);
    }
  }
  // Its record went with the lists; null makes the next SetAutoFilterInfo add a new one.
  auto_filter_info_ = nullptr;
}

}  // namespace xls::model
