#pragma once
// The base of MULRK and MULBLANK: records holding several cells of one row.
// They exist only in files; loading splits them into single cells with a
// cursor (CurrentCol) and the joining writer produces them again.

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/records.h"

namespace xls::biff {

class MultipleValueRecord : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;

  uint16_t Row() const { return GetU16At(kRowOffset); }
  uint16_t FirstColumn() const { return GetU16At(kFirstColumnOffset); }
  int CurrentCol() const { return current_col_; }
  // True when every entry has been extracted.
  virtual bool Eof() const = 0;
  // The single cell of entry CurrentCol; advances the cursor.
  virtual std::unique_ptr<CellRecord> ExtractOneRecord() = 0;

 protected:
  static constexpr size_t kRowOffset = 0;
  static constexpr size_t kFirstColumnOffset = 2;
  // Where the cells' entries start; the last column follows them.
  static constexpr size_t kEntriesOffset = 4;

  int current_col_ = 0;
};

}  // namespace xls::biff
