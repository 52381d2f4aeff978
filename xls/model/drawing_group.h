#pragma once
// The workbook's drawing group (MSODRAWINGGROUP records with their CONTINUE
// chains). Outside the export: the records are kept in file order and written
// back unchanged; an empty group writes nothing and counts 0 bytes.

#include <cstdint>
#include <memory>

#include "xls/biff/record_list.h"
#include "xls/common/byte_stream.h"

namespace xls::model {

class DrawingGroup {
 public:
  void Clear() { records_.Clear(); }
  void LoadFromStream(std::unique_ptr<biff::BaseRecord> record) { records_.Add(std::move(record)); }
  bool IsEmpty() const { return records_.Count() == 0; }
  const biff::BaseRecordList& Records() const { return records_; }

  void SaveToStream(ByteWriter& data_stream) const { records_.SaveToStream(data_stream); }
  int64_t TotalSize() const { return records_.TotalSize(); }

 private:
  biff::BaseRecordList records_;
};

}  // namespace xls::model
