/*
 * Loads the fixed fields at the start of a compound file and keeps them as raw bytes. The
 * constructor measures the input, checks the signature and then the sector shifts; the getters and
 * setters afterwards work on those same bytes, and Save writes them back, so fields without an
 * accessor pass through unchanged. When a failed signature check is tolerated, construction stops
 * before the sector size is set, so the caller must test for that before using any sector
 * arithmetic.
 */
#include "xls/ole2/ole2_header.h"

#include <algorithm>
#include <string>

#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::ole2 {

namespace {

// Field offsets in the header.
constexpr size_t kSectorShiftOfs = 30;
constexpr size_t kMiniSectorShiftOfs = 32;
constexpr size_t kCsectFatOfs = 44;
constexpr size_t kSectDirStartOfs = 48;
constexpr size_t kMiniSectorCutoffOfs = 56;
constexpr size_t kSectMiniFatStartOfs = 60;
constexpr size_t kCsectMiniFatOfs = 64;
constexpr size_t kSectDifStartOfs = 68;
constexpr size_t kCsectDifOfs = 72;

// The two sector sizes the format defines: 512 (version 3) and 4096 (version 4).
constexpr uint16_t kMinSectorShift = 9;
constexpr uint16_t kMaxSectorShift = 12;

// The BOF record ids of the worksheet files before the compound file (BIFF2, 3, 4).
constexpr uint16_t kBiff2Bof = 0x0009;
constexpr uint16_t kBiff3Bof = 0x0209;
constexpr uint16_t kBiff4Bof = 0x0409;

// Names what the first bytes are: an old worksheet file, or anything else.
[[noreturn]] void ThrowNotCompoundFile(const uint8_t* first, size_t count) {
  // With fewer than two bytes the id is 0, which matches no BOF and gives the general message.
  const uint16_t id = count >= 2 ? GetU16(first) : 0;
  const bool old_biff = id == kBiff2Bof || id == kBiff3Bof || id == kBiff4Bof;
  throw XlsError(messages::Format(old_biff ? messages::kOldBiffFile : messages::kNotCompoundFile, {""}));
}

}  // namespace

Ole2Header::Ole2Header(std::istream& stream, bool avoid_exceptions) {
  // A fail or end-of-file state left by earlier reading would make tellg return -1.
  stream.clear();
  start_ofs_ = static_cast<int64_t>(stream.tellg());
  int64_t end = -1;
  if (start_ofs_ >= 0 && stream.seekg(0, std::ios::end)) end = static_cast<int64_t>(stream.tellg());
  stream.clear();
  if (start_ofs_ >= 0) stream.seekg(start_ofs_);
  // An input that cannot be positioned has -1 for both values and so 0 bytes available.
  available_bytes_ = end >= start_ofs_ ? end - start_ofs_ : 0;

  bool valid = start_ofs_ >= 0 && available_bytes_ >= static_cast<int64_t>(kHeaderFieldsSize);
  std::streamsize got = 0;
  if (start_ofs_ >= 0) {
    // Read even when too few bytes are available, because the error message is chosen from the
    // first two.
    stream.read(reinterpret_cast<char*>(data_.data()), kHeaderFieldsSize);
    got = std::max<std::streamsize>(stream.gcount(), 0);
    valid = valid && got == static_cast<std::streamsize>(kHeaderFieldsSize) &&
            std::equal(std::begin(kFileSignature), std::end(kFileSignature), data_.begin());
    // A short read sets the fail bit, which would block later seeks by the caller.
    stream.clear();
  }
  if (!valid) {
    if (!avoid_exceptions) ThrowNotCompoundFile(data_.data(), static_cast<size_t>(got));
    not_xls97_ = true;
    return;
  }

  sector_shift_ = GetU16(data_.data() + kSectorShiftOfs);
  mini_sector_cutoff_ = Field32(kMiniSectorCutoffOfs);
  // Shifts outside the defined sizes would make sector positions and the
  // in-memory tables meaningless or huge.
  const uint16_t mini_shift = GetU16(data_.data() + kMiniSectorShiftOfs);
  // Shifts of 9 and 6 pass (512-byte sectors, 64-byte mini sectors); 9 and 10 do not, since a mini
  // sector must fit in a sector. The signature has matched by now, so this error is raised even
  // with `avoid_exceptions`.
  if (sector_shift_ < kMinSectorShift || sector_shift_ > kMaxSectorShift || mini_shift < 1 ||
      mini_shift > sector_shift_) {
    ThrowFileInvalid();
  }
  sector_size_ = 1u << sector_shift_;
}

uint16_t Ole2Header::uMiniSectorShift() const { return GetU16(data_.data() + kMiniSectorShiftOfs); }

uint32_t Ole2Header::Field32(size_t offset) const { return GetU32(data_.data() + offset); }
// Changes memory only; the output sees the value at the next Save.
void Ole2Header::SetField32(size_t offset, uint32_t value) { PutU32(data_.data() + offset, value); }

uint32_t Ole2Header::csectFat() const { return Field32(kCsectFatOfs); }
void Ole2Header::SetCsectFat(uint32_t value) { SetField32(kCsectFatOfs, value); }
uint32_t Ole2Header::sectDirStart() const { return Field32(kSectDirStartOfs); }
void Ole2Header::SetSectDirStart(uint32_t value) { SetField32(kSectDirStartOfs, value); }
uint32_t Ole2Header::FulMiniSectorCutoff() const { return Field32(kMiniSectorCutoffOfs); }
uint32_t Ole2Header::sectMiniFatStart() const { return Field32(kSectMiniFatStartOfs); }
void Ole2Header::SetSectMiniFatStart(uint32_t value) { SetField32(kSectMiniFatStartOfs, value); }
uint32_t Ole2Header::csectMiniFat() const { return Field32(kCsectMiniFatOfs); }
void Ole2Header::SetCsectMiniFat(uint32_t value) { SetField32(kCsectMiniFatOfs, value); }
uint32_t Ole2Header::sectDifStart() const { return Field32(kSectDifStartOfs); }
void Ole2Header::SetSectDifStart(uint32_t value) { SetField32(kSectDifStartOfs, value); }
uint32_t Ole2Header::csectDif() const { return Field32(kCsectDifOfs); }
void Ole2Header::SetCsectDif(uint32_t value) { SetField32(kCsectDifOfs, value); }

void Ole2Header::Save(std::ostream& stream) const {
  // Writes at the current position, so the caller seeks to the header's place first. The DIFAT
  // slots that follow the 76 bytes are not written here.
  stream.write(reinterpret_cast<const char*>(data_.data()), kHeaderFieldsSize);
  if (!stream) throw XlsError(std::string(messages::kOutputStreamError));
}

}  // namespace xls::ole2
