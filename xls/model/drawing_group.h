#pragma once
// The workbook's drawing group (MSODRAWINGGROUP records with their CONTINUE
// chains). Outside the export: the records are kept in file order and written
// back unchanged; an empty group writes nothing and counts 0 bytes.

#include <cstdint>
#include <memory>
#include <vector>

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

  // Shape ids for new drawing objects (drawing_group_shapes.cpp). Each
  // drawing of a sheet owns clusters of 1024 shape ids, listed in the group's
  // FDGG; an empty group is created on first use. A group whose FDGG cannot
  // be read fails with "Adding a comment to this drawing is not supported".
  // A new drawing with a cluster of its own; returns its id.
  uint32_t NewDrawing();
  // Takes the next shape id of drawing `drawing_id`.
  uint32_t NextShapeId(uint32_t drawing_id);

 private:
  biff::BaseRecordList records_;
};

}  // namespace xls::model
