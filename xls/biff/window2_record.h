#pragma once
// WINDOW2 (0x023E): a sheet's window. A copy is unselected.
//
// Body:
//   0  u16  options (the k* flags below)
//   2  u16  first visible row
//   4  u16  first visible column
//   6  u16  grid line colour index
//   8  u16  reserved
//  10  u16  zoom in the page-break preview
//  12  u16  zoom in the normal view
//  14  u32  reserved

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class Window2Record : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdWindow2;
  static constexpr uint16_t kShowGridLines = 0x0002;
  static constexpr uint16_t kShowHeaders = 0x0004;
  static constexpr uint16_t kFrozenPanes = 0x0008;
  static constexpr uint16_t kFrozenNoSplit = 0x0100;
  static constexpr uint16_t kSelected = 0x0200;
  static constexpr uint16_t kActive = 0x0400;

  using BaseRecord::BaseRecord;
  Window2Record(const Window2Record& other);
  uint16_t Options() const { return GetU16At(kOptionsOffset); }
  void SetOptions(uint16_t value) { SetU16At(kOptionsOffset, value); }
  bool ShowGridLines() const { return (Options() & kShowGridLines) != 0; }
  void SetShowGridLines(bool value) { SetFlag(kShowGridLines, value); }
  bool ShowRowAndColumnHeaders() const { return (Options() & kShowHeaders) != 0; }
  void SetShowRowAndColumnHeaders(bool value) { SetFlag(kShowHeaders, value); }
  bool FrozenPanes() const { return (Options() & kFrozenPanes) != 0; }
  void SetFrozenPanes(bool value) { SetFlag(kFrozenPanes, value); }
  bool FrozenWithoutSplit() const { return (Options() & kFrozenNoSplit) != 0; }
  void SetFrozenWithoutSplit(bool value) { SetFlag(kFrozenNoSplit, value); }
  bool Selected() const { return (Options() & kSelected) != 0; }
  // Sets or clears "selected" and "active" together.
  void SetSelected(bool value) { SetFlag(kSelected | kActive, value); }
  uint16_t SheetZoom() const { return GetU16At(kZoomOffset); }
  // Clamped to 10..400.
  void SetSheetZoom(int value);

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kOptionsOffset = 0;
  static constexpr size_t kZoomOffset = 12;

  void SetFlag(uint16_t mask, bool value);
};

}  // namespace xls::biff
