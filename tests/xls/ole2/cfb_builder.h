/*
 * Builds a compound file in memory from a flat list of entries. Large streams are laid out first,
 * then the mini stream, the mini FAT, the directory and finally the FAT, with the header put in
 * front once their positions are known. The sector list and the FAT grow in step, so FAT entry i
 * describes sector i. Small helpers make test data and locate a FAT entry in the finished bytes.
 */
#pragma once
// Builds small compound files for the tests: streams of any size (small ones
// in the mini stream), storages, and directories of several sectors. 512-byte
// sectors (4096 with sector shift 12: version 4), 64-byte mini sectors,
// cut-off 4096, at most 109 FAT sectors.

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "xls/common/little_endian.h"
#include "xls/common/utf.h"

namespace xls::ole2::testing {

// The data of a storage is ignored. A child of the first list entry has parent 1.
struct CfbEntry {
  std::string name;
  std::vector<uint8_t> data;
  bool storage = false;
  int parent = 0;  // index in the entry list + 1; 0 is the root
};

// The pattern i * 7 repeats every 256 bytes, so 512-byte sectors would all look alike; adding i >>
// 9 shifts each one by 1 and makes swapped sectors visible.
inline std::vector<uint8_t> Bytes(size_t size, uint8_t seed) {
  std::vector<uint8_t> b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
  return b;
}

// The file's bytes. Entry i of `entries` becomes directory entry i + 1.
inline std::vector<uint8_t> BuildCfb(const std::vector<CfbEntry>& entries, uint16_t shift = 9) {
  constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatS = 0xFFFFFFFD;
  const size_t ss = size_t{1} << shift;
  const uint32_t per_fat = static_cast<uint32_t>(ss / 4);
  const size_t per_dir = ss / 128;
  std::vector<std::vector<uint8_t>> sectors;  // sector contents in order
  std::vector<uint32_t> fat;
  // Appends data as consecutive zero-padded sectors, each linked to the next, and returns the
  // first number. With 512-byte sectors, 1000 bytes take two. Empty data adds nothing and returns
  // the end mark.
  auto add_chain = [&](const std::vector<uint8_t>& data) -> uint32_t {
    const uint32_t first = static_cast<uint32_t>(sectors.size());
    const size_t n = (data.size() + ss - 1) / ss;
    for (size_t i = 0; i < n; ++i) {
      std::vector<uint8_t> s(ss, 0);
      std::copy(data.begin() + i * ss, data.begin() + std::min(data.size(), (i + 1) * ss), s.begin());
      sectors.push_back(s);
      fat.push_back(i + 1 < n ? first + static_cast<uint32_t>(i) + 1 : kEnd);
    }
    return n ? first : kEnd;
  };
  const size_t count = entries.size() + 1;
  std::vector<uint32_t> start(count, kEnd), size(count, 0);
  std::vector<uint8_t> mini_stream;
  std::vector<uint32_t> mini_fat;
  for (size_t i = 0; i < entries.size(); ++i) {
    const CfbEntry& e = entries[i];
    if (e.storage) continue;
    size[i + 1] = static_cast<uint32_t>(e.data.size());
    // A stream of exactly 4096 bytes gets normal sectors; 4095 bytes go to the mini stream.
    if (e.data.size() >= 4096) {
      start[i + 1] = add_chain(e.data);
    } else if (!e.data.empty()) {
      const uint32_t first = static_cast<uint32_t>(mini_fat.size());
      const size_t n = (e.data.size() + 63) / 64;
      for (size_t k = 0; k < n; ++k) mini_fat.push_back(k + 1 < n ? first + static_cast<uint32_t>(k) + 1 : kEnd);
      mini_stream.insert(mini_stream.end(), e.data.begin(), e.data.end());
      // Padding keeps the next stream on a mini sector boundary: 100 bytes take two mini sectors,
      // or 128 bytes.
      mini_stream.resize(mini_fat.size() * 64, 0);
      start[i + 1] = first;
    }
  }
  // The root entry carries the mini stream's start and size, so this must wait until all small
  // streams are collected.
  start[0] = add_chain(mini_stream);
  size[0] = static_cast<uint32_t>(mini_stream.size());
  uint32_t mini_fat_start = kEnd;
  if (!mini_fat.empty()) {
    std::vector<uint8_t> b(mini_fat.size() * 4);
    for (size_t k = 0; k < mini_fat.size(); ++k) PutU32(b.data() + 4 * k, mini_fat[k]);
    // Filling with 0xFF makes the unused entries read as free.
    b.resize((b.size() + ss - 1) / ss * ss, 0xFF);
    mini_fat_start = add_chain(b);
  }
  const uint32_t mini_fat_sectors = static_cast<uint32_t>((mini_fat.size() * 4 + ss - 1) / ss);

  // Children of each parent: a right-sibling chain in the format's name order.
  std::vector<uint32_t> left(count, kFree), right(count, kFree), child(count, kFree);
  auto key = [&](size_t id) {
    std::u16string n = Utf8ToUtf16(entries[id - 1].name);
    for (auto& c : n) c = (c >= u'a' && c <= u'z') ? c - 32 : c;
    // Shorter names sort first and ASCII case is ignored, so \"B\" comes before \"aa\".
    return std::make_pair(n.size(), n);
  };
  for (size_t parent = 0; parent < count; ++parent) {
    std::vector<size_t> kids;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (static_cast<size_t>(entries[i].parent) == parent) kids.push_back(i + 1);
    }
    std::sort(kids.begin(), kids.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    if (kids.empty()) continue;
    child[parent] = static_cast<uint32_t>(kids[0]);
    for (size_t k = 0; k + 1 < kids.size(); ++k) right[kids[k]] = static_cast<uint32_t>(kids[k + 1]);
  }
  // The directory fills whole sectors: 6 entries at 4 per sector give 8 slots, and the spare ones
  // stay type 0 with free links.
  const size_t dir_slots = (count + per_dir - 1) / per_dir * per_dir;
  std::vector<uint8_t> dir(dir_slots * 128, 0);
  for (size_t id = 0; id < dir_slots; ++id) {
    uint8_t* p = dir.data() + id * 128;
    PutU32(p + 68, kFree);
    PutU32(p + 72, kFree);
    PutU32(p + 76, kFree);
    if (id >= count) continue;
    const std::u16string name = id == 0 ? u"Root Entry" : Utf8ToUtf16(entries[id - 1].name);
    for (size_t c = 0; c < name.size(); ++c) PutU16(p + 2 * c, name[c]);
    // The length is in bytes and includes the terminating null, so \"Root Entry\" gives 22. The
    // field holds 64 bytes, which limits names to 31 UTF-16 units.
    PutU16(p + 64, static_cast<uint16_t>(name.size() * 2 + 2));
    p[66] = id == 0 ? 5 : (entries[id - 1].storage ? 1 : 2);
    p[67] = 1;
    PutU32(p + 68, left[id]);
    PutU32(p + 72, right[id]);
    PutU32(p + 76, child[id]);
    PutU32(p + 116, start[id]);
    PutU32(p + 120, size[id]);
  }
  const uint32_t dir_start = add_chain(dir);

  // FAT sectors at the end, counting themselves.
  uint32_t k = 1;
  while ((sectors.size() + k) > k * per_fat) ++k;
  // The FAT must also cover its own sectors: with 128 entries each, 127 other sectors need one,
  // but 128 need two.
  const uint32_t first_fat = static_cast<uint32_t>(sectors.size());
  for (uint32_t i = 0; i < k; ++i) fat.push_back(kFatS);
  fat.resize(k * per_fat, kFree);
  for (uint32_t i = 0; i < k; ++i) {
    std::vector<uint8_t> s(ss);
    for (uint32_t e = 0; e < per_fat; ++e) PutU32(s.data() + 4 * e, fat[i * per_fat + e]);
    sectors.push_back(s);
  }

  std::vector<uint8_t> out(ss, 0);  // the header's block
  const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(sig, sig + 8, out.begin());
  PutU16(&out[24], 0x3E);
  PutU16(&out[26], shift == 9 ? 3 : 4);
  PutU16(&out[28], 0xFFFE);
  PutU16(&out[30], shift);
  // Mini sectors are 2^6 = 64 bytes, matching the rounding used above.
  PutU16(&out[32], 6);
  PutU32(&out[44], k);
  PutU32(&out[48], dir_start);
  PutU32(&out[56], 4096);
  PutU32(&out[60], mini_fat_start);
  PutU32(&out[64], mini_fat_sectors);
  PutU32(&out[68], kEnd);
  PutU32(&out[72], 0);
  // The header has room for 109 FAT sector numbers, and no further list is written.
  for (uint32_t i = 0; i < 109; ++i) PutU32(&out[76 + 4 * i], i < k ? first_fat + i : kFree);
  for (const auto& s : sectors) out.insert(out.end(), s.begin(), s.end());
  return out;
}

// Position in the file bytes of FAT entry `index` (FAT sectors listed in the header).
inline size_t FatEntryOffset(const std::vector<uint8_t>& file, uint32_t index) {
  // Works for 512-byte sectors only, with 128 entries each. Index 130 is entry 2 of the second FAT
  // sector; if that is sector 7, the offset is 512 + 3584 + 8 = 4104.
  const uint32_t fat_sector = GetU32(file.data() + 76 + 4 * (index / 128));
  return 512 + static_cast<size_t>(fat_sector) * 512 + 4 * (index % 128);
}

inline std::vector<uint8_t> ToBytes(const std::string& s) { return {s.begin(), s.end()}; }
inline std::string ToString(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

}  // namespace xls::ole2::testing
