#pragma once
// SUPBOOK (0x01AE): a workbook that formulas refer to (this one, an add-in or
// an external file), followed in the stream by its EXTERNNAME records, which
// it owns here.
//
// Body of the local form (4 bytes): u16 sheet count, then 0x01 0x04.
// Add-in form: u16 1, then 0x01 0x3A. Other forms: an external workbook.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/extern_name_record.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/record_list.h"
#include "xls/biff/records.h"

namespace xls::biff {

class SupBookRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdSupBook;

  SupBookRecord(uint16_t id, RecordBody data);
  SupBookRecord(const SupBookRecord& other);

  // A local SUPBOOK for a workbook of `sheet_count` sheets.
  static std::unique_ptr<SupBookRecord> CreateEmpty(uint16_t sheet_count);

  bool IsLocal() const { return DataSize() == 4 && GetU16At(2) == 0x0401; }
  bool IsAddIn() const { return DataSize() == 4 && GetU16At(2) == 0x3A01; }
  // The number of sheets of a local SUPBOOK (u16 at 0).
  uint16_t SheetCount() const { return GetU16At(0); }
  void SetSheetCount(uint16_t count) { SetU16At(0, count); }

  void AddExternName(std::unique_ptr<ExternNameRecord> name);
  const BaseRecordList& ExternNames() const { return extern_names_; }

  // Writes the SUPBOOK and then its EXTERNNAME records.
  void SaveToStream(ByteWriter& workbook) override;
  int64_t TotalSize() const override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  BaseRecordList extern_names_;
};

}  // namespace xls::biff
