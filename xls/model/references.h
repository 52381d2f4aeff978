#pragma once
// The workbook's external references: the SUPBOOK records (each owning the
// EXTERNNAME records that followed it) and the EXTERNSHEET table, which is
// read into items on loading and written anew, split into records of at most
// 1370 references.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/extern_name_record.h"
#include "xls/biff/record_list.h"
#include "xls/biff/sup_book_record.h"
#include "xls/common/byte_stream.h"

namespace xls::model {

struct ExternRef {
  uint16_t SupBookRecord = 0;
  uint16_t FirstSheet = 0;
  uint16_t LastSheet = 0;
  bool operator==(const ExternRef&) const = default;
};

class References {
 public:
  static constexpr int kMaxRefsPerRecord = 1370;

  void Clear();

  // Appends a SUPBOOK; a local one becomes LocalSupBook.
  void AddSupBook(std::unique_ptr<biff::SupBookRecord> record);
  // Attaches an EXTERNNAME to the last SUPBOOK; without one fails with
  // "Error reading Excel records. File invalid".
  void AddExternName(std::unique_ptr<biff::ExternNameRecord> record);
  // Reads the references of an EXTERNSHEET record (u16 count, then 6 bytes a
  // reference, across its CONTINUE records) and appends them.
  void AddExternSheet(const biff::BaseRecord& record);
  void AddExternRef(const ExternRef& ref) { extern_refs_.push_back(ref); }

  int SupBookCount() const { return sup_books_.Count(); }
  biff::SupBookRecord* SupBook(int index) const { return static_cast<biff::SupBookRecord*>(sup_books_[index]); }
  int LocalSupBook() const { return local_sup_book_; }
  const std::vector<ExternRef>& ExternRefs() const { return extern_refs_; }

  // Sheets `position` and after (0-based) move by `delta`: the local
  // SUPBOOK's sheet count changes by `delta`, and every reference of the
  // local SUPBOOK to such a sheet moves with it (the deleted-sheet markers
  // 0xFFFE and 0xFFFF stay). A negative `delta` is for sheets deleted just
  // before `position`; references to the deleted sheets themselves are the
  // caller's to settle first. Other SUPBOOKs' references are left alone.
  void ShiftSheets(int position, int delta);

  // Writes each SUPBOOK with its EXTERNNAME records, then the EXTERNSHEET table.
  void SaveToStream(ByteWriter& data_stream) const;
  int64_t TotalSize() const;
  // Bytes of the EXTERNSHEET table alone (0 when it holds no reference).
  int64_t ExternSheetSize() const;

  // Sheet deletion: the local SUPBOOK counts the `sheet_count` sheets left;
  // references of the local workbook that name only sheet `index` become
  // deleted-sheet references (0xFFFF), ranges of sheets lose it, later
  // sheets move down.
  void DeleteSheet(int index, int sheet_count);

 private:
  void SaveExternSheet(ByteWriter& data_stream) const;

  biff::BaseRecordList sup_books_;
  std::vector<ExternRef> extern_refs_;
  int local_sup_book_ = -1;
};

}  // namespace xls::model
