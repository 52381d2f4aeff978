#pragma once
// The compound file header. Keeps the 76 header field bytes raw and reads and
// writes the fields in place, so that everything the engine does not touch
// (CLSID, versions, byte order, reserved bytes) is written back as it was.

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>

#include "xls/ole2/ole2_constants.h"

namespace xls::ole2 {

class Ole2Header {
 public:
  // Reads the header at the current position of `stream`. A stream with fewer
  // than 76 bytes left or without the signature throws XlsError ("The file ""
  // is invalid"), or with `avoid_exceptions` sets NotXls97() and reads no more.
  // Sector shifts outside the sizes the format defines (512 and 4096 bytes)
  // throw "Error reading Excel records. File invalid".
  Ole2Header(std::istream& stream, bool avoid_exceptions);

  bool NotXls97() const { return not_xls97_; }
  // The 76 raw header field bytes.
  std::array<uint8_t, kHeaderFieldsSize>& Data() { return data_; }
  const std::array<uint8_t, kHeaderFieldsSize>& Data() const { return data_; }

  // Stream position where the compound file begins.
  int64_t StartOfs() const { return start_ofs_; }
  void SetStartOfs(int64_t start_ofs) { start_ofs_ = start_ofs; }
  // Bytes from StartOfs() to the end of the stream it was read from.
  int64_t AvailableBytes() const { return available_bytes_; }
  // Sectors that lie (at least partly) in the stream after the header: the
  // most sectors any table of the file can really list.
  int64_t FileSectorCount() const {
    const int64_t body = available_bytes_ - sector_size_;
    return body > 0 ? ((body - 1) >> sector_shift_) + 1 : 0;
  }

  uint16_t uSectorShift() const { return sector_shift_; }
  uint32_t SectorSize() const { return sector_size_; }
  uint32_t ulMiniSectorCutoff() const { return mini_sector_cutoff_; }
  uint16_t uMiniSectorShift() const;
  uint32_t MiniSectorSize() const { return 1u << uMiniSectorShift(); }
  // FAT (and DIFAT) entries a sector holds, as a shift: 7 for 512-byte sectors.
  uint16_t uDIFEntryShift() const { return static_cast<uint16_t>(sector_shift_ - 2); }

  uint32_t csectFat() const;
  void SetCsectFat(uint32_t value);
  uint32_t sectDirStart() const;
  void SetSectDirStart(uint32_t value);
  uint32_t FulMiniSectorCutoff() const;
  uint32_t sectMiniFatStart() const;
  void SetSectMiniFatStart(uint32_t value);
  uint32_t csectMiniFat() const;
  void SetCsectMiniFat(uint32_t value);
  uint32_t sectDifStart() const;
  void SetSectDifStart(uint32_t value);
  uint32_t csectDif() const;
  void SetCsectDif(uint32_t value);

  // Stream position of sector `sect` in the file read (StartOfs()) or in a
  // file starting at `ofs`. The header takes the first sector-sized block, so
  // for 512-byte sectors sector n starts at 512 + n * 512.
  int64_t SectToStPos(uint32_t sect) const { return SectToStPos(sect, start_ofs_); }
  int64_t SectToStPos(uint32_t sect, int64_t ofs) const {
    return ofs + ((static_cast<int64_t>(sect) + 1) << sector_shift_);
  }

  // Writes the 76 header field bytes at the current position of `stream`.
  void Save(std::ostream& stream) const;

 private:
  uint32_t Field32(size_t offset) const;
  void SetField32(size_t offset, uint32_t value);

  bool not_xls97_ = false;
  std::array<uint8_t, kHeaderFieldsSize> data_{};
  int64_t start_ofs_ = 0;
  int64_t available_bytes_ = 0;
  uint32_t sector_size_ = 512;
  uint16_t sector_shift_ = 9;
  uint32_t mini_sector_cutoff_ = 4096;
};

}  // namespace xls::ole2
