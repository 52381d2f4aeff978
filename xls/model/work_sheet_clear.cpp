// WorkSheet::ClearContents.
#include "xls/model/work_sheet.h"

#include "xls/biff/record_list.h"

namespace xls::model {

void WorkSheet::ClearContents() {
  // Text cells give their string-table references back as they go.
  cells_->Clear();
  columns_.Clear();
  ranges_->Clear();
  hlinks_->Clear();
  h_page_breaks_->Clear();
  v_page_breaks_->Clear();
  // Drawings and the notes tied to their shapes stay: the workbook's drawing
  // group counts their shapes, and dropping them alone would break it.
  if (guts_ != nullptr) guts_recalc_needed_ = true;
}

}  // namespace xls::model
