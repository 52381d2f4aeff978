#pragma once
// A sheet the workbook does not model cell by cell: every record between BOF
// and EOF (nested BEGIN/END blocks included) is kept in one list and written
// back in order. Chart sheets and the other unmodelled kinds are such sheets.

#include <memory>

#include "xls/model/sheet.h"

namespace xls::model {

class KeptRecordsSheet : public Sheet {
 public:
  explicit KeptRecordsSheet(WorkbookGlobals* workbook_globals);
  ~KeptRecordsSheet() override;

  void Clear() override;
  void LoadFromStream(ByteReader& data_stream, biff::RecordHeader& record_header,
                      std::unique_ptr<biff::BaseRecord> first, SST& sst) override;
  void SaveToStream(ByteWriter& data_stream) override;
  int64_t TotalSize() const override { return FixTotalSize(false); }
  int64_t FixTotalSize(bool needs_recalc) const override;

  biff::BaseRecordList& records() { return *records_; }

 private:
  std::unique_ptr<biff::BaseRecordList> records_;
};

}  // namespace xls::model
