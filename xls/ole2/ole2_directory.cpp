/*
 * Reads and patches directory entries as raw bytes, at an offset the caller gives. The static
 * accessors add a fixed field offset to the entry position and have the range checked before they
 * touch the buffer, so one set of code serves a whole directory sector and an object's private
 * copy. Changes made through an object stay in its copy until the caller writes Data() out.
 */
#include "xls/ole2/ole2_directory.h"

#include <algorithm>

#include "xls/common/little_endian.h"

namespace xls::ole2 {

namespace {

constexpr size_t kNameSizeOfs = 64;
constexpr size_t kTypeOfs = 66;
constexpr size_t kColorOfs = 67;
constexpr size_t kLeftSidOfs = 68;
constexpr size_t kRightSidOfs = 72;
constexpr size_t kChildSidOfs = 76;
constexpr size_t kSectStartOfs = 116;
constexpr size_t kSizeOfs = 120;

void Put32(std::span<uint8_t> data, size_t offset, uint32_t value) {
  // PutU32 gets a bare pointer and cannot know where the buffer ends, so the range is checked
  // first.
  CheckRange(data.size(), offset, 4);
  PutU32(data.data() + offset, value);
}

uint8_t Get8(std::span<const uint8_t> data, size_t offset) {
  CheckRange(data.size(), offset, 1);
  return data[offset];
}

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

}  // namespace

Ole2Directory::Ole2Directory(std::span<const uint8_t> data, size_t pos) {
  CheckRange(data.size(), pos, kDirEntrySize);
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(pos), kDirEntrySize, data_.begin());
  // Takes the low 32 bits only. From here the two sizes are separate: counting up ulSize leaves
  // the stored field as it was until SetXulSize is called.
  ulSize = xulSize();
}

int Ole2Directory::GetNameSize(std::span<const uint8_t> data, size_t pos) {
  const int stored = Get8(data, pos + kNameSizeOfs);
  // A stored 18 gives 16 bytes, the 8 characters of "Workbook"; a stored 0 or 65 gives 0, so a bad
  // length reads as an empty name.
  return stored < 2 || stored > 64 ? 0 : stored - 2;
}

std::u16string Ole2Directory::GetName(std::span<const uint8_t> data, size_t pos) {
  const int size = GetNameSize(data, pos);
  CheckRange(data.size(), pos, static_cast<size_t>(size));
  std::u16string name;
  // An odd length drops its last byte: a stored 17 gives size 15 and 7 characters.
  for (int i = 0; i + 1 < size; i += 2) name.push_back(static_cast<char16_t>(GetU16(data.data() + pos + i)));
  return name;
}

void Ole2Directory::SetName(std::span<uint8_t> data, size_t pos, std::u16string_view name) {
  constexpr size_t kNameBytes = 64;
  // 31 characters and the terminator fill the 64 bytes exactly.
  XlsAssert(name.size() < kNameBytes / 2, "Directory entry name too long");
  CheckRange(data.size(), pos, kNameBytes + 2);
  // Zeroing the whole field wipes the tail of a longer old name and supplies the terminator.
  std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(pos), kNameBytes, 0);
  for (size_t i = 0; i < name.size(); ++i) PutU16(data.data() + pos + 2 * i, static_cast<uint16_t>(name[i]));
  // The length counts the terminator: 8 characters store 2 * (8 + 1) = 18.
  PutU16(data.data() + pos + kNameSizeOfs, static_cast<uint16_t>(2 * (name.size() + 1)));
}

STGTY Ole2Directory::GetType(std::span<const uint8_t> data, size_t pos) {
  return static_cast<STGTY>(Get8(data, pos + kTypeOfs));
}

DECOLOR Ole2Directory::GetColor(std::span<const uint8_t> data, size_t pos) {
  return static_cast<DECOLOR>(Get8(data, pos + kColorOfs));
}

void Ole2Directory::SetColor(std::span<uint8_t> data, size_t pos, DECOLOR color) {
  CheckRange(data.size(), pos + kColorOfs, 1);
  data[pos + kColorOfs] = color;
}

uint32_t Ole2Directory::GetLeftSid(std::span<const uint8_t> data, size_t pos) { return GetU32(data, pos + kLeftSidOfs); }
void Ole2Directory::SetLeftSid(std::span<uint8_t> data, size_t pos, uint32_t sid) { Put32(data, pos + kLeftSidOfs, sid); }
uint32_t Ole2Directory::GetRightSid(std::span<const uint8_t> data, size_t pos) {
  return GetU32(data, pos + kRightSidOfs);
}
void Ole2Directory::SetRightSid(std::span<uint8_t> data, size_t pos, uint32_t sid) {
  Put32(data, pos + kRightSidOfs, sid);
}
uint32_t Ole2Directory::GetChildSid(std::span<const uint8_t> data, size_t pos) {
  return GetU32(data, pos + kChildSidOfs);
}
void Ole2Directory::SetChildSid(std::span<uint8_t> data, size_t pos, uint32_t sid) {
  Put32(data, pos + kChildSidOfs, sid);
}
uint32_t Ole2Directory::GetSectStart(std::span<const uint8_t> data, size_t pos) {
  return GetU32(data, pos + kSectStartOfs);
}
void Ole2Directory::SetSectStart(std::span<uint8_t> data, size_t pos, uint32_t sect) {
  Put32(data, pos + kSectStartOfs, sect);
}
uint32_t Ole2Directory::GetSize(std::span<const uint8_t> data, size_t pos) { return GetU32(data, pos + kSizeOfs); }
// The high half of the size, at offset 124, keeps its old value.
void Ole2Directory::SetSize(std::span<uint8_t> data, size_t pos, uint32_t size) { Put32(data, pos + kSizeOfs, size); }

bool Ole2Directory::NamesEqual(std::u16string_view name, std::u16string_view wanted) {
  // Equal lengths are what make indexing `wanted` with `i` valid below.
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (AsciiLower(name[i]) != AsciiLower(wanted[i])) return false;
  }
  return true;
}

}  // namespace xls::ole2
