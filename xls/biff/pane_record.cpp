/*
 * Corrects the active pane after the splits change: the lower right pane needs both splits, the
 * upper right a column split, the lower left a row split, and the upper left exists without
 * either.
 */
#include "xls/biff/pane_record.h"

namespace xls::biff {

void PaneRecord::EnsureSelectedVisible() {
  const bool col_split = ColSplit() != 0;
  const bool row_split = RowSplit() != 0;
  uint16_t pane = ActivePane();
  if (pane == 0) {
    if (col_split && !row_split) {
      pane = 1;
    } else if (!col_split && row_split) {
      pane = 2;
    } else if (!col_split && !row_split) {
      pane = 3;
    }
  } else if ((pane == 1 && !col_split) || (pane == 2 && !row_split)) {
    pane = 3;
  }
  if (pane != ActivePane()) SetActivePane(pane);
}

std::unique_ptr<BaseRecord> PaneRecord::DoCopyTo() const { return std::make_unique<PaneRecord>(*this); }

}  // namespace xls::biff
