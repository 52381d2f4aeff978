#pragma once
// Fixed numbers of the compound file format (CFB, major versions 3 and 4).

#include <cstddef>
#include <cstdint>

namespace xls::ole2 {

// Sector markers of the FAT, the DIFAT and the directory links.
inline constexpr uint32_t kEndOfChain = 0xFFFFFFFE;  // ENDOFCHAIN, -2
inline constexpr uint32_t kFreeSect = 0xFFFFFFFF;    // FREESECT, -1
inline constexpr uint32_t kFatSect = 0xFFFFFFFD;     // FATSECT, -3
inline constexpr uint32_t kDifSect = 0xFFFFFFFC;     // DIFSECT, -4
inline constexpr uint32_t kNoStream = 0xFFFFFFFF;    // NOSTREAM: no sibling or child

// The 512-byte header: 76 bytes of fields, then 109 DIFAT slots (436 bytes).
inline constexpr size_t kHeaderFieldsSize = 76;
inline constexpr size_t kHeaderDifatSlots = 109;
inline constexpr size_t kHeaderDifatSize = kHeaderDifatSlots * 4;
inline constexpr size_t kHeaderSize = kHeaderFieldsSize + kHeaderDifatSize;
inline constexpr size_t kDirEntrySize = 128;

inline constexpr uint8_t kFileSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Directory entry object types.
enum STGTY : uint8_t {
  STGTY_INVALID = 0,
  STGTY_STORAGE = 1,
  STGTY_STREAM = 2,
  STGTY_LOCKBYTES = 3,
  STGTY_PROPERTY = 4,
  STGTY_ROOT = 5,
};

// Red-black colour of a directory entry.
enum DECOLOR : uint8_t {
  DECOLOR_RED = 0,
  DECOLOR_BLACK = 1,
};

}  // namespace xls::ole2
