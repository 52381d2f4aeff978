/*
 * Loads, saves and measures the sheet through the shared kept-record functions, all working on the
 * one list.
 */
#include "xls/model/kept_records_sheet.h"

#include "xls/biff/record_list.h"

namespace xls::model {

KeptRecordsSheet::KeptRecordsSheet(WorkbookGlobals* workbook_globals)
    : Sheet(workbook_globals), records_(std::make_unique<biff::BaseRecordList>()) {}

// Defined here because destroying the unique_ptr needs the complete BaseRecordList type.
KeptRecordsSheet::~KeptRecordsSheet() = default;

void KeptRecordsSheet::Clear() {
  BaseSection::Clear();
  records_->Clear();
  ResetReferences();
}

void KeptRecordsSheet::LoadFromStream(ByteReader& data_stream, biff::RecordHeader& record_header,
                                std::unique_ptr<biff::BaseRecord> first, SST& sst) {
  LoadKeptRecords(data_stream, record_header, std::move(first), sst, *records_);
}

void KeptRecordsSheet::SaveToStream(ByteWriter& data_stream) { SaveKeptRecords(data_stream, *records_); }

// The recalculation flag has no effect, so TotalSize gives the same result.
int64_t KeptRecordsSheet::FixTotalSize(bool) const { return KeptRecordsSize(*records_); }

}  // namespace xls::model
