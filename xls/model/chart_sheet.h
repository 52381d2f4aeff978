#pragma once
// A chart sheet: kept whole, nested BEGIN/END blocks included.

#include "xls/model/kept_records_sheet.h"

namespace xls::model {

class ChartSheet final : public KeptRecordsSheet {
 public:
  using KeptRecordsSheet::KeptRecordsSheet;
};

}  // namespace xls::model
