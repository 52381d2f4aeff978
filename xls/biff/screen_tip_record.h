#pragma once
// HLINKTOOLTIP (0x0800): the screen tip of the hyperlink before it.

#include <cstdint>

#include "xls/biff/kept_record.h"
#include "xls/biff/record_ids.h"

namespace xls::biff {

class ScreenTipRecord final : public KeptRecord<ScreenTipRecord> {
 public:
  static constexpr uint16_t kId = kIdHLinkTooltip;

  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
