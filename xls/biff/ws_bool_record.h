#pragma once
// WSBOOL (0x0081): a sheet's options, one u16 at 0 (the k* flags below).

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class WsBoolRecord : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdWsBool;
  static constexpr uint16_t kFitToPage = 0x0100;
  static constexpr uint16_t kOutlineSummaryColsRightOfDetail = 0x0080;
  static constexpr uint16_t kOutlineSummaryRowsBelowDetail = 0x0040;
  static constexpr uint16_t kOutlineAutomaticStyles = 0x0020;

  using BaseRecord::BaseRecord;
  uint16_t Value() const { return GetU16At(kOptionsOffset); }
  void SetValue(uint16_t value) { SetU16At(kOptionsOffset, value); }
  bool FitToPage() const { return (Value() & kFitToPage) != 0; }
  void SetFitToPage(bool value) { SetFlag(kFitToPage, value); }
  bool OutlineSummaryColsRightOfDetail() const { return (Value() & kOutlineSummaryColsRightOfDetail) != 0; }
  void SetOutlineSummaryColsRightOfDetail(bool value) { SetFlag(kOutlineSummaryColsRightOfDetail, value); }
  bool OutlineSummaryRowsBelowDetail() const { return (Value() & kOutlineSummaryRowsBelowDetail) != 0; }
  void SetOutlineSummaryRowsBelowDetail(bool value) { SetFlag(kOutlineSummaryRowsBelowDetail, value); }
  bool OutlineAutomaticStyles() const { return (Value() & kOutlineAutomaticStyles) != 0; }
  void SetOutlineAutomaticStyles(bool value) { SetFlag(kOutlineAutomaticStyles, value); }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kOptionsOffset = 0;

  void SetFlag(uint16_t mask, bool value);
};

}  // namespace xls::biff
