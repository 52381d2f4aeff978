#pragma once
// The BOUNDSHEET records (sheet i of the workbook is record i) together with
// the index of their names, which keeps sheet names unique.

#include <cstdint>
#include <memory>
#include <string>

#include "xls/biff/bound_sheet_record.h"
#include "xls/biff/record_list.h"
#include "xls/model/sheet_name_list.h"

namespace xls::model {

class BoundSheetList {
 public:
  void Clear();
  // Appends a loaded or new record; a name in use fails with
  // "Sheet name already exists: %s" and the record is freed.
  void Add(std::unique_ptr<biff::BoundSheetRecord> record);

  // Appends a new sheet named uniquely after `name` (made valid first);
  // returns its index.
  int AddNew(uint16_t option_flags, const std::u16string& name);
  // The same, inserted before sheet `before` (0 to Count()); returns `before`.
  int InsertNew(int before, uint16_t option_flags, const std::u16string& name);

  int Count() const { return bound_sheets_.Count(); }
  // Sheet `index`; outside the list fails with
  // "Sheet number "%d" invalid. Must be between %d and %d".
  biff::BoundSheetRecord& Sheet(int index) const;

  std::u16string SheetName(int index) const { return Sheet(index).SheetName(); }
  // Makes the name valid, renames it in the name index (a name in use fails
  // and changes nothing) and rebuilds the record.
  void SetSheetName(int index, const std::u16string& name);

  // Removes sheet `index` and its name (sheet deletion).
  void Delete(int index);

  const SheetNameList& SheetNames() const { return sheet_names_; }
  const biff::BaseRecordList& Records() const { return bound_sheets_; }

  void SaveToStream(ByteWriter& data_stream) const { bound_sheets_.SaveToStream(data_stream); }
  int64_t TotalSize() const { return bound_sheets_.TotalSize(); }

 private:
  SheetNameList sheet_names_;
  biff::BaseRecordList bound_sheets_;
};

}  // namespace xls::model
