#include "xls/ole2/mini_stream_plan.h"

#include <algorithm>

#include "xls/ole2/ole2_constants.h"

namespace xls::ole2 {

MiniStreamPlan::MiniStreamPlan(const std::vector<uint32_t>& mini_fat, const std::vector<SmallStream>& streams,
                               uint32_t mini_sector_size, uint64_t old_size)
    : live_(mini_fat.size(), false), entries_(mini_fat.size(), kFreeSect) {
  for (const SmallStream& stream : streams) {
    // A small stream is under the cut-off, so this walk is short; it stops
    // at the first link that leaves the table.
    const uint64_t blocks = (stream.size + mini_sector_size - 1) / mini_sector_size;
    uint32_t sect = stream.start;
    for (uint64_t i = 0; i < blocks && sect < mini_fat.size(); ++i) {
      live_[sect] = true;
      const uint32_t next = mini_fat[sect];
      // A chain longer than its stream ends where the stream does.
      entries_[sect] = i + 1 < blocks ? next : kEndOfChain;
      sect = next;
    }
  }
  // The mini stream keeps sectors up to the last live one, and no more than it had.
  const auto last = std::find(live_.rbegin(), live_.rend(), true);
  const uint64_t used = static_cast<uint64_t>(live_.rend() - last);
  const uint64_t old_sectors = (old_size + mini_sector_size - 1) / mini_sector_size;
  const uint64_t count = std::min(used, old_sectors);
  entries_.resize(static_cast<size_t>(count));
  live_.resize(static_cast<size_t>(count));
  size_ = std::min(count * mini_sector_size, old_size);
}

}  // namespace xls::ole2
