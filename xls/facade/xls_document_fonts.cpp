// Fonts of the workbook, by the font index XFs refer to them with.
#include <string>

#include "xls/biff/font_record.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_document.h"
#include "xls/model/font_record_list.h"
#include "xls/model/workbook_globals.h"

namespace xls::facade {
namespace {

// The list position of font index `index`, refused outside 0..the last index.
int FontPosition(const model::FontRecordList& fonts, int index, const char* property) {
  const int last = fonts.Count() > 0 ? model::FontRecordList::PositionToFontIndex(fonts.Count() - 1) : -1;
  if (index < 0 || index > last) {
    throw XlsError(messages::Format(messages::kIndexOutOfRange,
                                    {std::to_string(index), property, "0", std::to_string(last)}));
  }
  return model::FontRecordList::FontIndexToPosition(index);
}

}  // namespace

int XlsDocument::AddFont(const CellFont& font) {
  model::FontRecordList& fonts = LoadedWorkbook().Globals().Fonts();
  const int count = fonts.Count();
  const int index = fonts.AddFont(font);
  if (fonts.Count() != count) MarkModified();
  return index;
}

CellFont XlsDocument::GetFontList(int index) {
  const model::FontRecordList& fonts = LoadedWorkbook().Globals().Fonts();
  const biff::FontRecord* record = fonts.Font(FontPosition(fonts, index, "GetFontList"));
  // An empty slot reads as the default font, as an XF pointing at it does.
  return record != nullptr ? record->ToCellFont() : CellFont{};
}

void XlsDocument::SetFontList(int index, const CellFont& font) {
  model::FontRecordList& fonts = LoadedWorkbook().Globals().Fonts();
  const int position = FontPosition(fonts, index, "SetFontList");
  fonts.SetItem(position, biff::FontRecord::CreateFromCellFont(font));
  MarkModified();
}

}  // namespace xls::facade
