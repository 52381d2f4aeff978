#pragma once
// Any other sheet kind the workbook does not model (a macro sheet, for
// example): kept whole like a chart sheet.

#include "xls/model/kept_records_sheet.h"

namespace xls::model {

class UnsupportedSheet final : public KeptRecordsSheet {
 public:
  using KeptRecordsSheet::KeptRecordsSheet;
};

}  // namespace xls::model
