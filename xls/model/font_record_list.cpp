#include "xls/model/font_record_list.h"

namespace xls::model {

int FontRecordList::Add(std::unique_ptr<biff::FontRecord> record) { return BaseRecordList::Add(std::move(record)); }

int FontRecordList::AddFont(const CellFont& font) {
  std::unique_ptr<biff::FontRecord> record = biff::FontRecord::CreateFromCellFont(font);
  for (int p = 0; p < Count(); ++p) {
    const biff::BaseRecord* existing = (*this)[p];
    if (existing != nullptr && existing->Data() == record->Data()) return PositionToFontIndex(p);
  }
  return PositionToFontIndex(Add(std::move(record)));
}

}  // namespace xls::model
