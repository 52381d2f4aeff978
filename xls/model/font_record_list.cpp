#include "xls/model/font_record_list.h"

#include <string>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::model {

int FontRecordList::Add(std::unique_ptr<biff::FontRecord> record) { return BaseRecordList::Add(std::move(record)); }

int FontRecordList::AddFont(const CellFont& font) {
  std::unique_ptr<biff::FontRecord> record = biff::FontRecord::CreateFromCellFont(font);
  for (int p = 0; p < Count(); ++p) {
    const biff::BaseRecord* existing = (*this)[p];
    if (existing != nullptr && existing->Data() == record->Data()) return PositionToFontIndex(p);
  }
  // An XF keeps its font index in 16 bits: a font past that could not be used.
  if (PositionToFontIndex(Count()) > kMaxFontIndex) {
    throw XlsError(messages::Format(messages::kTooManyEntries,
                                    {std::to_string(PositionToFontIndex(Count())), std::to_string(kMaxFontIndex)}));
  }
  return PositionToFontIndex(Add(std::move(record)));
}

}  // namespace xls::model
