#pragma once
// HLINK (0x01B8): a hyperlink, kept as read (hyperlink.h reads and builds its
// body). It owns the HLINKTOOLTIP record that followed it and writes it right
// after itself.

#include <cstdint>
#include <memory>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class HLinkRecord final : public BaseRecord {
 public:
  static constexpr uint16_t kId = kIdHLink;

  using BaseRecord::BaseRecord;
  HLinkRecord(const HLinkRecord& other);
  // The HLINKTOOLTIP record that followed, or nullptr.
  BaseRecord* ScreenTip() const { return screen_tip_.get(); }
  // Takes the HLINKTOOLTIP record; anything else, or a second one, is
  // "Error reading Excel records. File invalid".
  void AttachFollower(std::unique_ptr<BaseRecord> follower) override;
  void SaveToStream(ByteWriter& workbook) override;
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  std::unique_ptr<BaseRecord> screen_tip_;
};

}  // namespace xls::biff
