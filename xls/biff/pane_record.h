#pragma once
// PANE (0x0041): the split or frozen panes of a sheet's window.
//
// Body:
//   0  u16  column split (frozen: columns left of it; split: width in twips)
//   2  u16  row split (frozen: rows above it; split: height in twips)
//   4  u16  first visible row of the lower pane
//   6  u16  first visible column of the right pane
//   8  u16  active pane: 0 lower right, 1 upper right, 2 lower left, 3 upper left

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class PaneRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdPane;

  using BaseRecord::BaseRecord;
  uint16_t ColSplit() const { return GetU16At(kColSplitOffset); }
  void SetColSplit(uint16_t value) { SetU16At(kColSplitOffset, value); }
  uint16_t RowSplit() const { return GetU16At(kRowSplitOffset); }
  void SetRowSplit(uint16_t value) { SetU16At(kRowSplitOffset, value); }
  uint16_t FirstVisibleRow() const { return GetU16At(kFirstVisibleRowOffset); }
  void SetFirstVisibleRow(uint16_t value) { SetU16At(kFirstVisibleRowOffset, value); }
  uint16_t FirstVisibleCol() const { return GetU16At(kFirstVisibleColOffset); }
  void SetFirstVisibleCol(uint16_t value) { SetU16At(kFirstVisibleColOffset, value); }
  uint16_t ActivePane() const { return GetU16At(kActivePaneOffset); }
  void SetActivePane(uint16_t value) { SetU16At(kActivePaneOffset, value); }
  // Moves the active pane to one that exists for the current splits.
  void EnsureSelectedVisible();

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kColSplitOffset = 0;
  static constexpr size_t kRowSplitOffset = 2;
  static constexpr size_t kFirstVisibleRowOffset = 4;
  static constexpr size_t kFirstVisibleColOffset = 6;
  static constexpr size_t kActivePaneOffset = 8;
};

}  // namespace xls::biff
