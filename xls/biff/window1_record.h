#pragma once
// WINDOW1 (0x003D): the workbook window.
//
// Body:
//   0  u16  horizontal position
//   2  u16  vertical position
//   4  u16  width (a width of 0 is written as 1)
//   6  u16  height (a height of 0 is written as 1)
//   8  u16  options
//  10  u16  active sheet
//  12  u16  first visible tab
//  14  u16  number of selected tabs
//  16  u16  width of the tab bar

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class Window1Record : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdWindow1;

  using BaseRecord::BaseRecord;
  uint16_t ActiveSheet() const { return GetU16At(kActiveSheetOffset); }
  // Also resets the first visible tab to 0 and the selected tab count to 1.
  void SetActiveSheet(uint16_t value);
  uint16_t FirstSheetVisible() const { return GetU16At(kFirstVisibleTabOffset); }
  void SetFirstSheetVisible(uint16_t value) { SetU16At(kFirstVisibleTabOffset, value); }
  void SaveToStream(ByteWriter& workbook) override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kWidthOffset = 4;
  static constexpr size_t kHeightOffset = 6;
  static constexpr size_t kActiveSheetOffset = 10;
  static constexpr size_t kFirstVisibleTabOffset = 12;
  static constexpr size_t kSelectedTabCountOffset = 14;
};

}  // namespace xls::biff
