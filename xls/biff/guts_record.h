#pragma once
// GUTS (0x0080): the outline gutters of a sheet.
//
// Body:
//   0  u16  width of the row gutter
//   2  u16  height of the column gutter
//   4  u16  row outline level + 1 (0 without row outlines)
//   6  u16  column outline level + 1 (0 without column outlines)

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class GutsRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdGuts;

  using BaseRecord::BaseRecord;
  uint16_t RowLevel() const { return GetU16At(kRowLevelOffset); }
  void SetRowLevel(int level);
  uint16_t ColLevel() const { return GetU16At(kColLevelOffset); }
  void SetColLevel(int level);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kRowGutterOffset = 0;
  static constexpr size_t kColGutterOffset = 2;
  static constexpr size_t kRowLevelOffset = 4;
  static constexpr size_t kColLevelOffset = 6;
};

}  // namespace xls::biff
