#include "xls/ole2/ole2_mini_fat.h"

#include <string>

#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"
#include "xls/ole2/chain_guard.h"
#include "xls/ole2/sector_buffer.h"

namespace xls::ole2 {

namespace {

[[noreturn]] void ThrowFileInvalid() { throw XlsError(std::string(messages::kFileInvalid)); }

}  // namespace

void Ole2MiniFAT::Load(std::istream& stream, const Ole2FAT& fat) {
  // Some writers count a MiniFAT sector for a file without small streams and
  // start it at ENDOFCHAIN: there is no MiniFAT to read.
  if (header_.sectMiniFatStart() == kEndOfChain) return;
  const uint32_t count = header_.csectMiniFat();
  // More MiniFAT sectors than the file has sectors cannot be real.
  if (count > static_cast<uint64_t>(header_.FileSectorCount()) + 1) ThrowFileInvalid();
  const uint32_t per_sector = header_.SectorSize() / 4;
  entries_.reserve(static_cast<size_t>(count) * per_sector + 16);
  const int64_t stream_end = header_.StartOfs() + header_.AvailableBytes();
  std::vector<uint8_t> sector(header_.SectorSize());
  uint32_t sect = header_.sectMiniFatStart();
  ChainGuard guard(fat.Count());
  for (uint32_t i = 0; i < count; ++i) {
    guard.Visit(sect);  // ENDOFCHAIN before the count is used up, outside the FAT, or looping
    ReadAt(stream, stream_end, header_.SectToStPos(sect), sector.data(), sector.size());
    for (uint32_t e = 0; e < per_sector; ++e) entries_.push_back(GetU32(sector.data() + 4 * e));
    sect = fat.GetNextSector(sect);
  }
}

uint32_t Ole2MiniFAT::GetNextSector(uint32_t sect) const {
  if (sect >= entries_.size()) ThrowFileInvalid();
  return entries_[sect];
}

uint32_t Ole2MiniFAT::FindSector(uint32_t start_sect, int64_t sect_ofs) const {
  // This bound also ends the walk on a looping chain. With links 5 -> 9 -> 2, offset 2 from sector
  // 5 gives 2.
  if (sect_ofs < 0 || sect_ofs >= static_cast<int64_t>(entries_.size())) ThrowFileInvalid();
  uint32_t sect = start_sect;
  for (int64_t i = 0; i < sect_ofs; ++i) sect = GetNextSector(sect);
  return sect;
}

}  // namespace xls::ole2
