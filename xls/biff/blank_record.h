#pragma once
// BLANK (0x0201), 6-byte body: row, column, XF (u16 each). A cell that only
// carries a format. Neighbouring BLANK cells of a row are written as one
// MULBLANK (0x00BE): row, first column, the XF of every cell, last column.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class BlankRecord : public CellRecord {
 public:
  static constexpr uint16_t kId = kIdBlank;
  static constexpr uint16_t kBodySize = 6;

  // From file data; a body under 6 bytes fails with "Record with ID 0x%x is invalid".
  BlankRecord(uint16_t id, RecordBody data);
  static std::unique_ptr<BlankRecord> CreateFromData(int row, int col, int xf);

  bool CanJoinNext(const CellRecord* next_record, int32_t max_col) const override;
  void SaveFirstMul(ByteWriter& workbook, int32_t joined_record_size) override;
  void SaveMidMul(ByteWriter& workbook) override;
  void SaveLastMul(ByteWriter& workbook) override;
  int64_t TotalSizeFirst() const override { return 10; }
  int64_t TotalSizeMid() const override { return 2; }
  int64_t TotalSizeLast() const override { return 4; }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
