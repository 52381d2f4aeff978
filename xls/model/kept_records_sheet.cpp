#include "xls/model/kept_records_sheet.h"

#include "xls/biff/record_list.h"

namespace xls::model {

KeptRecordsSheet::KeptRecordsSheet(WorkbookGlobals* workbook_globals)
    : Sheet(workbook_globals), records_(std::make_unique<biff::BaseRecordList>()) {}

KeptRecordsSheet::~KeptRecordsSheet() = default;

void KeptRecordsSheet::Clear() {
  BaseSection::Clear();
  records_->Clear();
  ResetReferences();
}

int64_t KeptRecordsSheet::TotalRangeSize(int, const biff::CellRange&) const { return FixTotalSize(false); }

void KeptRecordsSheet::LoadFromStream(ByteReader& data_stream, biff::RecordHeader& record_header,
                                std::unique_ptr<biff::BaseRecord> first, SST& sst) {
  LoadKeptRecords(data_stream, record_header, std::move(first), sst, *records_);
}

void KeptRecordsSheet::SaveToStream(ByteWriter& data_stream) { SaveKeptRecords(data_stream, *records_); }

void KeptRecordsSheet::SaveRangeToStream(ByteWriter& data_stream, int, const biff::CellRange&) {
  SaveToStream(data_stream);
}

int64_t KeptRecordsSheet::FixTotalSize(bool) const { return KeptRecordsSize(*records_); }

}  // namespace xls::model
