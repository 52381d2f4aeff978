#pragma once
// The index of the spilled strings: each string's 32-bit hash and its place
// in the store, 8 bytes a string. Open addressing in 256 segments chosen by
// the hash's top byte, each grown by a quarter when four fifths full: the
// index stays within about 1.5 times its entries' 8 bytes at any count,
// with no doubling step, and growing copies one small segment at a time.

#include <array>
#include <cstdint>
#include <vector>

namespace xls::model {

class StringHashIndex {
 public:
  // The place stored under `tag` for which `same(place)` holds, or -1.
  template <typename Same>
  int64_t Find(uint32_t tag, Same same) const {
    const Segment& segment = segments_[tag >> 24];
    if (segment.slots.empty()) return -1;
    const size_t size = segment.slots.size();
    for (size_t i = Home(tag, size);; i = i + 1 == size ? 0 : i + 1) {
      const Slot& slot = segment.slots[i];
      if (slot.place_plus_one == 0) return -1;
      if (slot.tag == tag && same(slot.place_plus_one - 1)) return slot.place_plus_one - 1;
    }
  }

  // `place` below 2^32 - 1.
  void Insert(uint32_t tag, uint32_t place) {
    Segment& segment = segments_[tag >> 24];
    if ((segment.count + 1) * 5 > segment.slots.size() * 4) Grow(segment);
    Place(segment.slots, Slot{tag, place + 1});
    ++segment.count;
  }

  void Clear() {
    for (Segment& segment : segments_) {
      std::vector<Slot>().swap(segment.slots);
      segment.count = 0;
    }
  }

 private:
  struct Slot {
    uint32_t tag = 0;
    uint32_t place_plus_one = 0;  // 0: free
  };
  struct Segment {
    std::vector<Slot> slots;
    size_t count = 0;
  };

  // The low 24 bits of the tag spread over the segment (the top byte chose it).
  static size_t Home(uint32_t tag, size_t size) { return static_cast<size_t>((uint64_t{tag & 0xFFFFFF} * size) >> 24); }

  static void Place(std::vector<Slot>& slots, Slot slot) {
    const size_t size = slots.size();
    size_t i = Home(slot.tag, size);
    while (slots[i].place_plus_one != 0) i = i + 1 == size ? 0 : i + 1;
    slots[i] = slot;
  }

  static void Grow(Segment& segment) {
    std::vector<Slot> old = std::move(segment.slots);
    segment.slots.assign(old.empty() ? 16 : old.size() + old.size() / 4, Slot{});
    for (const Slot& slot : old) {
      if (slot.place_plus_one != 0) Place(segment.slots, slot);
    }
  }

  std::array<Segment, 256> segments_;
};

}  // namespace xls::model
