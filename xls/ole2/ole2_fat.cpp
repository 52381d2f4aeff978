#include "xls/ole2/ole2_fat.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/ole2/sector_buffer.h"

namespace xls::ole2 {

namespace {

[[noreturn]] void ThrowFileInvalid() { throw XlsError(std::string(messages::kFileInvalid)); }

}  // namespace

Ole2FAT::Ole2FAT(const Ole2Header& header) : header_(header) {}

void Ole2FAT::Load(std::istream& stream) {
  const int64_t file_sectors = header_.FileSectorCount();
  const uint32_t per_sector = header_.SectorSize() / 4;
  // A real file lists at most one FAT sector per sector it has; the header's
  // unused slots and the tail of the last DIFAT sector stand for a sector of
  // FREESECT entries each. More than that is a damaged or hostile file.
  int64_t fat_sectors_left = file_sectors + static_cast<int64_t>(kHeaderDifatSlots) + per_sector;
  const int64_t hinted = std::min<int64_t>(header_.csectFat(), file_sectors + 1);
  entries_.reserve(static_cast<size_t>((hinted << uFATEntryShift()) + kHeaderDifatSlots + 16));

  const int64_t stream_end = header_.StartOfs() + header_.AvailableBytes();
  uint8_t header_difat[kHeaderDifatSize];
  ReadAt(stream, stream_end, header_.StartOfs() + static_cast<int64_t>(kHeaderFieldsSize), header_difat,
         kHeaderDifatSize);
  // Slots past the FAT sectors the header declares are unused, whatever
  // some writers leave in them: read as FREESECT, never as sector numbers.
  for (size_t slot = header_.csectFat(); slot < kHeaderDifatSlots; ++slot) {
    if (GetU32(header_difat + 4 * slot) != kEndOfChain) PutU32(header_difat + 4 * slot, kFreeSect);
  }
  AddSectorList(stream, header_difat, kHeaderDifatSlots, fat_sectors_left);

  const uint32_t csect_dif = header_.csectDif();
  if (csect_dif > static_cast<uint64_t>(file_sectors) + 1) ThrowFileInvalid();
  std::vector<uint8_t> sector(header_.SectorSize());
  std::unordered_set<uint32_t> seen;
  uint32_t sect = header_.sectDifStart();
  for (uint32_t i = 0; i < csect_dif; ++i) {
    // ENDOFCHAIN before the count is used up, a marker, or a DIFAT sector met twice.
    if (sect >= kDifSect || !seen.insert(sect).second) ThrowFileInvalid();
    ReadAt(stream, stream_end, header_.SectToStPos(sect), sector.data(), sector.size());
    AddSectorList(stream, sector.data(), per_sector - 1, fat_sectors_left);
    sect = GetU32(sector.data() + sector.size() - 4);
  }
}

void Ole2FAT::AddSectorList(std::istream& stream, const uint8_t* list, size_t count, int64_t& fat_sectors_left) {
  const uint32_t per_sector = header_.SectorSize() / 4;
  const int64_t stream_end = header_.StartOfs() + header_.AvailableBytes();
  std::vector<uint8_t> sector(header_.SectorSize());
  for (size_t i = 0; i < count; ++i) {
    const uint32_t fat_sect = GetU32(list + 4 * i);
    if (fat_sect == kEndOfChain) return;
    if (--fat_sectors_left < 0) ThrowFileInvalid();
    if (fat_sect == kFreeSect) {
      entries_.insert(entries_.end(), per_sector, kFreeSect);
      continue;
    }
    if (fat_sect >= kDifSect) ThrowFileInvalid();  // FATSECT or DIFSECT is no sector number
    ReadAt(stream, stream_end, header_.SectToStPos(fat_sect), sector.data(), sector.size());
    for (uint32_t e = 0; e < per_sector; ++e) entries_.push_back(GetU32(sector.data() + 4 * e));
  }
}

uint32_t Ole2FAT::GetNextSector(uint32_t sect) const {
  if (sect >= entries_.size()) ThrowFileInvalid();
  return entries_[sect];
}

uint32_t Ole2FAT::FindSector(uint32_t start_sect, int64_t sect_ofs) {
  // A chain holds each sector once, so no chain has more blocks than the table has entries.
  if (sect_ofs < 0 || sect_ofs >= static_cast<int64_t>(entries_.size())) ThrowFileInvalid();
  uint32_t sect = start_sect;
  int64_t steps = sect_ofs;
  if (static_cast<int64_t>(start_sect) == last_find_sector_start_ && sect_ofs >= last_find_sector_ofs_) {
    sect = static_cast<uint32_t>(last_find_sector_res_);
    steps = sect_ofs - last_find_sector_ofs_;
  }
  for (int64_t i = 0; i < steps; ++i) sect = GetNextSector(sect);
  last_find_sector_start_ = start_sect;
  last_find_sector_ofs_ = sect_ofs;
  last_find_sector_res_ = sect;
  return sect;
}

void Ole2FAT::SetEntry(uint32_t index, uint32_t entry) {
  XlsAssert(index < entries_.size(), "FAT index out of range");
  entries_[index] = entry;
}

}  // namespace xls::ole2
