/*
 * Makes the attached tip travel with its link: saving, both size totals and copying cover it, so
 * TotalSize must keep counting what SaveToStream writes.
 */
#include "xls/biff/hlink_record.h"

#include "xls/biff/screen_tip_record.h"
#include "xls/common/xls_error.h"

namespace xls::biff {

// The tip is cloned through CopyTo because a unique_ptr member can't be copied; each link then
// owns its own.
HLinkRecord::HLinkRecord(const HLinkRecord& other)
    : BaseRecord(other), screen_tip_(BaseRecord::CopyTo(other.screen_tip_.get())) {}

void HLinkRecord::AttachFollower(std::unique_ptr<BaseRecord> follower) {
  // The null test comes first because Id() is called on the follower next.
  if (follower == nullptr || follower->Id() != ScreenTipRecord::kId || screen_tip_ != nullptr) {
    ThrowFileInvalid();
  }
  screen_tip_ = std::move(follower);
}

void HLinkRecord::SaveToStream(ByteWriter& workbook) {
  BaseRecord::SaveToStream(workbook);
  if (screen_tip_) screen_tip_->SaveToStream(workbook);
}

int64_t HLinkRecord::TotalSize() const {
  return BaseRecord::TotalSize() + (screen_tip_ ? screen_tip_->TotalSize() : 0);
}

int64_t HLinkRecord::TotalSizeNoHeaders() const {
  return BaseRecord::TotalSizeNoHeaders() + (screen_tip_ ? screen_tip_->TotalSizeNoHeaders() : 0);
}

std::unique_ptr<BaseRecord> HLinkRecord::DoCopyTo() const { return std::make_unique<HLinkRecord>(*this); }

}  // namespace xls::biff
