#pragma once
// The FAT: one 32-bit entry per sector, the number of the next sector of the
// chain or a marker. Held whole in memory.

#include <cstdint>
#include <istream>
#include <vector>

#include "xls/ole2/ole2_header.h"

namespace xls::ole2 {

class Ole2FAT {
 public:
  // An empty FAT (the writer fills it).
  explicit Ole2FAT(const Ole2Header& header);

  // Loads the FAT of the file `header` was read from: the 109 header DIFAT
  // slots, then `csectDif` DIFAT sectors. A FREESECT slot stands for a whole
  // sector of FREESECT entries. Throws "Error reading Excel records. File
  // invalid" for a DIFAT chain that ends early, loops or lists more FAT
  // sectors than the file can hold.
  void Load(std::istream& stream);

  // FAT entries a sector holds, as a shift (7 for 512-byte sectors).
  uint16_t uFATEntryShift() const { return header_.uDIFEntryShift(); }

  // Entry `sect`: the sector after `sect` in its chain. An index outside the
  // table (the markers included) throws "Error reading Excel records. File invalid".
  uint32_t GetNextSector(uint32_t sect) const;

  // The sector holding block `sect_ofs` of the chain starting at
  // `start_sect`. Remembers the last answer so that reading a chain from
  // front to back costs one step per sector. A chain longer than the table
  // (it loops) or leaving it throws "Error reading Excel records. File invalid".
  uint32_t FindSector(uint32_t start_sect, int64_t sect_ofs);

  size_t Count() const { return entries_.size(); }
  const std::vector<uint32_t>& Entries() const { return entries_; }
  void Add(uint32_t entry) { entries_.push_back(entry); }
  void SetEntry(uint32_t index, uint32_t entry);

 private:
  void AddSectorList(std::istream& stream, const uint8_t* list, size_t count, int64_t& fat_sectors_left);

  const Ole2Header& header_;
  std::vector<uint32_t> entries_;
  int64_t last_find_sector_start_ = -1;
  int64_t last_find_sector_ofs_ = -1;
  int64_t last_find_sector_res_ = 0;
};

}  // namespace xls::ole2
