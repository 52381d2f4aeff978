#pragma once
// The lookup of the shared string table's entries by their string: an open
// addressing table of pool offsets with each string's hash kept beside it,
// so that a lookup compares strings only when the hashes agree, growing
// needs no string at all, and the table is two flat arrays rather than a
// node per string.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace xls::model {

class SSTIndex {
 public:
  static uint64_t Hash(std::span<const uint8_t> bytes) {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  // The entry with `hash` for which `same(entry)` holds, or -1.
  template <typename Same>
  int64_t Find(uint64_t hash, Same same) const {
    if (slots_.empty()) return -1;
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.entry < 0) return -1;
      if (slot.hash == hash && same(slot.entry)) return slot.entry;
    }
  }

  // Adds `entry` under `hash`. An equal string added before keeps being the
  // one found (a loaded table may hold a string twice).
  void Insert(int64_t entry, uint64_t hash) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Place(entry, hash);
    ++count_;
  }

  void Clear() {
    slots_.clear();
    count_ = 0;
  }

  size_t size() const { return count_; }

 private:
  struct Slot {
    int64_t entry = -1;  // -1: free
    uint64_t hash = 0;
  };

  void Place(int64_t entry, uint64_t hash) {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>(hash) & mask;
    while (slots_[i].entry >= 0) i = (i + 1) & mask;
    slots_[i] = Slot{entry, hash};
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& slot : old) {
      if (slot.entry >= 0) Place(slot.entry, slot.hash);
    }
  }

  std::vector<Slot> slots_;  // a power of two long, at most half full
  size_t count_ = 0;
};

}  // namespace xls::model
