#pragma once
// What a copy of a container keeps of its mini stream: the mini sectors of
// the small streams that live on, at the places they had (so their directory
// entries stay as they are). Every other mini sector -- the replaced stream's,
// those of deleted entries, those no chain used -- is free in the copy's
// MiniFAT and written as zeros, and the mini stream ends with its last live
// sector, so replaced content does not linger in the file a user hands on.

#include <cstdint>
#include <vector>

namespace xls::ole2 {

struct SmallStream {
  uint32_t start = 0;  // first mini sector
  uint64_t size = 0;   // bytes
};

class MiniStreamPlan {
 public:
  // `mini_fat`: the source's MiniFAT entries; `streams`: the small streams
  // the copy keeps; `old_size`: the bytes of the source's mini stream. A
  // chain that leaves the table or ends early is followed as far as it goes
  // (reading such a stream fails as it did before the copy).
  MiniStreamPlan(const std::vector<uint32_t>& mini_fat, const std::vector<SmallStream>& streams,
                 uint32_t mini_sector_size, uint64_t old_size);

  // Bytes of the copy's mini stream (0: none).
  uint64_t Size() const { return size_; }
  // Whether mini sector `index` holds live data.
  bool Live(uint64_t index) const { return index < live_.size() && live_[index]; }
  // The copy's MiniFAT: one entry per mini sector of its mini stream.
  const std::vector<uint32_t>& Entries() const { return entries_; }

 private:
  std::vector<bool> live_;
  std::vector<uint32_t> entries_;
  uint64_t size_ = 0;
};

}  // namespace xls::ole2
