#pragma once
// The base of every section of the workbook stream (the globals and each
// sheet): a BOF record, the section's own records, an EOF record. Sections
// can report their exact written size before writing, which the workbook
// needs to place the sheet positions in the globals.

#include <cstdint>
#include <memory>

#include "xls/common/byte_stream.h"

namespace xls::biff {
class BaseRecord;
struct RecordHeader;
struct CellRange;
}  // namespace xls::biff

namespace xls::model {

class SST;

class BaseSection {
 public:
  BaseSection();
  virtual ~BaseSection();
  BaseSection(const BaseSection&) = delete;
  BaseSection& operator=(const BaseSection&) = delete;

  // Frees BOF and EOF; derived sections empty their lists too.
  virtual void Clear();
  // Exact number of bytes SaveToStream writes. The base counts BOF + EOF.
  virtual int64_t TotalSize() const;
  // Saving one range of a sheet as a workbook of its own is not offered:
  // both refuse with "Saving a range of a sheet is not supported" and write
  // nothing, in every section.
  virtual int64_t TotalRangeSize(int sheet_index, const biff::CellRange& range) const;
  // Loads the section. `first` is the section's BOF, already read by the
  // workbook loop; `record_header` is the look-ahead header of the record
  // reader (on return: the header after the section's EOF).
  virtual void LoadFromStream(ByteReader& data_stream, biff::RecordHeader& record_header,
                              std::unique_ptr<biff::BaseRecord> first, SST& sst) = 0;
  virtual void SaveToStream(ByteWriter& data_stream) = 0;
  virtual void SaveRangeToStream(ByteWriter& data_stream, int sheet_index, const biff::CellRange& range);

  biff::BaseRecord* bof() const { return bof_.get(); }
  biff::BaseRecord* eof() const { return eof_.get(); }

 protected:
  std::unique_ptr<biff::BaseRecord> bof_;
  std::unique_ptr<biff::BaseRecord> eof_;
};

}  // namespace xls::model
