#pragma once
// One 128-byte directory entry. The class-level accessors work on an entry at
// any position of a byte buffer, so that whole directory sectors can be read
// and patched in place; the members apply them to the object's own copy.
//
// Entry layout (little-endian):
//   0  64  name, UTF-16LE, zero-terminated
//   64  2  name length in bytes with the terminator (only the low byte is read)
//   66  1  object type (STGTY)        67  1  colour (DECOLOR)
//   68  4  left sibling   72  4  right sibling   76  4  child
//   80 16  CLSID          96  4  state bits     100 16  creation/modification times
//   116 4  starting sector   120 4  size, low 32 bits   124 4  size, high 32 bits

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "xls/ole2/ole2_constants.h"

namespace xls::ole2 {

class Ole2Directory {
 public:
  // Copies the 128 bytes of the entry at `pos` of `data`.
  Ole2Directory(std::span<const uint8_t> data, size_t pos);

  // Name byte count without the terminator; 0 when the stored length is
  // below 2 or above 64.
  static int GetNameSize(std::span<const uint8_t> data, size_t pos);
  static std::u16string GetName(std::span<const uint8_t> data, size_t pos);
  // Writes `name` (at most 31 characters) with its terminator and length.
  static void SetName(std::span<uint8_t> data, size_t pos, std::u16string_view name);
  static STGTY GetType(std::span<const uint8_t> data, size_t pos);
  static DECOLOR GetColor(std::span<const uint8_t> data, size_t pos);
  static void SetColor(std::span<uint8_t> data, size_t pos, DECOLOR color);
  static uint32_t GetLeftSid(std::span<const uint8_t> data, size_t pos);
  static void SetLeftSid(std::span<uint8_t> data, size_t pos, uint32_t sid);
  static uint32_t GetRightSid(std::span<const uint8_t> data, size_t pos);
  static void SetRightSid(std::span<uint8_t> data, size_t pos, uint32_t sid);
  static uint32_t GetChildSid(std::span<const uint8_t> data, size_t pos);
  static void SetChildSid(std::span<uint8_t> data, size_t pos, uint32_t sid);
  static uint32_t GetSectStart(std::span<const uint8_t> data, size_t pos);
  static void SetSectStart(std::span<uint8_t> data, size_t pos, uint32_t sect);
  static uint32_t GetSize(std::span<const uint8_t> data, size_t pos);
  static void SetSize(std::span<uint8_t> data, size_t pos, uint32_t size);

  // True when `name` (UTF-16) equals `wanted` whole, comparing the ASCII
  // letters a-z without case and every other character exactly.
  static bool NamesEqual(std::u16string_view name, std::u16string_view wanted);

  int NameSize() const { return GetNameSize(data_, 0); }
  std::u16string Name() const { return GetName(data_, 0); }
  STGTY ObjType() const { return GetType(data_, 0); }
  uint32_t SectStart() const { return GetSectStart(data_, 0); }
  void SetSectStart(uint32_t sect) { SetSectStart(data_, 0, sect); }
  // The size stored in the entry (low 32 bits).
  uint32_t xulSize() const { return GetSize(data_, 0); }
  void SetXulSize(uint32_t size) { SetSize(data_, 0, size); }

  std::array<uint8_t, kDirEntrySize>& Data() { return data_; }
  const std::array<uint8_t, kDirEntrySize>& Data() const { return data_; }

  // Working size: the stream size when read, the bytes written so far when writing.
  uint64_t ulSize = 0;

 private:
  std::array<uint8_t, kDirEntrySize> data_{};
};

}  // namespace xls::ole2
