#include "xls/ole2/compound_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/utf.h"
#include "xls/common/xls_error.h"
#include "xls/ole2/chain_guard.h"
#include "xls/ole2/mini_stream_plan.h"
#include "xls/ole2/one_dir_entry.h"

namespace xls::ole2 {

namespace {

// The new stream is padded up to the mini stream cut-off; a cut-off beyond
// this comes only from a damaged file and would mean writing gigabytes of zeros.
constexpr uint32_t kMaxMiniSectorCutoff = 1u << 20;


[[noreturn]] void ThrowInvalidOperation(std::string_view stream_name) {
  throw XlsError(messages::Format(messages::kInvalidOleStreamOperation, {stream_name}));
}

void WriteBytes(std::ostream& out, const void* data, size_t count) {
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(count));
  if (!out) throw XlsError(std::string(messages::kOutputStreamError));
}

void WriteFill(std::ostream& out, uint8_t byte, uint64_t count) {
  std::array<uint8_t, 4096> fill;
  fill.fill(byte);
  while (count > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, fill.size()));
    WriteBytes(out, fill.data(), n);
    count -= n;
  }
}

int64_t TellOut(std::ostream& out) {
  const int64_t pos = static_cast<int64_t>(out.tellp());
  if (pos < 0) throw XlsError(std::string(messages::kOutputStreamError));
  return pos;
}

void SeekOut(std::ostream& out, int64_t pos) {
  if (!out.seekp(pos)) throw XlsError(std::string(messages::kOutputStreamError));
}

}  // namespace

Ole2File::Ole2File(std::istream& stream, bool avoid_exceptions) { Open(stream, avoid_exceptions); }

Ole2File::Ole2File(std::unique_ptr<std::istream> stream, bool avoid_exceptions) : owned_stream_(std::move(stream)) {
  Open(*owned_stream_, avoid_exceptions);
}

Ole2File::~Ole2File() {
  // Never throw from here: the output of a failed save is completed as far
  // as the stream allows; Close() reports errors to callers that want them.
  try {
    Complete();
  } catch (...) {
  }
}

void Ole2File::Close() { Complete(); }

void Ole2File::Open(std::istream& stream, bool avoid_exceptions) {
  stream_ = &stream;
  stream.clear();
  const std::streampos start = stream.tellg();
  header_ = std::make_unique<Ole2Header>(stream, avoid_exceptions);
  if (header_->NotXls97()) {
    not_xls97_ = true;
    stream.clear();
    if (start >= 0) stream.seekg(start);
    return;
  }
  fat_ = std::make_unique<Ole2FAT>(*header_);
  fat_->Load(stream);
  LoadMiniFAT(stream);
  const uint32_t dir_start = header_->sectDirStart();
  CheckSector(dir_start);
  std::vector<uint8_t> sector(header_->SectorSize());
  ReadSector(dir_start, sector.data());
  root_ = std::make_unique<Ole2Directory>(sector, 0);
  sector_buffer_ = std::make_unique<SectorBuffer>(*header_, stream_);
}

void Ole2File::LoadMiniFAT(std::istream& stream) {
  mini_fat_ = std::make_unique<Ole2MiniFAT>(*header_);
  try {
    mini_fat_->Load(stream, *fat_);
  } catch (const XlsError&) {
    // A MiniFAT that no stream uses loses nothing when it cannot be read.
    if (HasSmallStream()) throw;
    mini_fat_ = std::make_unique<Ole2MiniFAT>(*header_);
  }
}

bool Ole2File::HasSmallStream() {
  const uint32_t cutoff = header_->ulMiniSectorCutoff();
  bool found = false;
  WalkDirectory([&](std::span<const uint8_t> sector) {
    for (size_t pos = 0; pos + kDirEntrySize <= sector.size() && !found; pos += kDirEntrySize) {
      const uint32_t size = Ole2Directory::GetSize(sector, pos);
      found = Ole2Directory::GetType(sector, pos) == STGTY_STREAM && size > 0 && size < cutoff;
    }
    return !found;
  });
  return found;
}

void Ole2File::CheckSector(uint32_t sect) const {
  // Markers and numbers past the FAT are no sectors of this file.
  if (sect >= fat_->Count()) ThrowFileInvalid();
}

void Ole2File::ReadSector(uint32_t sect, uint8_t* out) const {
  ReadAt(*stream_, header_->StartOfs() + header_->AvailableBytes(), header_->SectToStPos(sect), out,
         header_->SectorSize());
}

void Ole2File::ReadStreamSector(uint32_t sect, uint8_t* out, uint64_t needed) const {
  // The last sector of a file may end where its stream does; what it lacks
  // past that is padding, read as zeros. Bytes the stream needs must be there.
  const size_t got = ReadAtMost(*stream_, header_->StartOfs() + header_->AvailableBytes(),
                                header_->SectToStPos(sect), out, header_->SectorSize());
  if (got < needed) ThrowFileInvalid();
}

void Ole2File::CheckNotPrepared() const {
  if (prepared_for_write_) ThrowInvalidOperation("");
}

template <typename Visit>
void Ole2File::WalkDirectory(Visit visit) {
  if (not_xls97_) throw XlsError(messages::Format(messages::kFileIsInvalid, {FileName()}));
  std::vector<uint8_t> sector(header_->SectorSize());
  ChainGuard guard(fat_->Count());
  uint32_t sect = header_->sectDirStart();
  while (sect != kEndOfChain) {
    guard.Visit(sect);
    ReadSector(sect, sector.data());
    if (!visit(std::span<const uint8_t>(sector))) return;
    sect = fat_->GetNextSector(sect);
  }
}

std::unique_ptr<Ole2Directory> Ole2File::FindDir(std::u16string_view dir_name) {
  std::unique_ptr<Ole2Directory> found;
  WalkDirectory([&](std::span<const uint8_t> sector) {
    for (size_t pos = 0; pos + kDirEntrySize <= sector.size(); pos += kDirEntrySize) {
      if (Ole2Directory::NamesEqual(Ole2Directory::GetName(sector, pos), dir_name)) {
        found = std::make_unique<Ole2Directory>(sector, pos);
        return false;
      }
    }
    return true;
  });
  return found;
}

std::vector<Ole2Directory> Ole2File::DirectoryEntries() {
  CheckNotPrepared();
  std::vector<Ole2Directory> entries;
  WalkDirectory([&](std::span<const uint8_t> sector) {
    for (size_t pos = 0; pos + kDirEntrySize <= sector.size(); pos += kDirEntrySize) entries.emplace_back(sector, pos);
    return true;
  });
  return entries;
}

void Ole2File::SelectStream(std::string_view stream_name) {
  if (prepared_for_write_) ThrowInvalidOperation(stream_name);
  dir_.reset();
  dir_ = FindDir(Utf8ToUtf16(stream_name));
  if (!dir_) throw XlsError(messages::Format(messages::kFileIsInvalid, {FileName()}));
  stream_pos_ = 0;
  CheckStreamChain();
}

void Ole2File::CheckStreamChain() {
  // Walks the blocks the stream's size needs (and the mini stream's chain for
  // a small stream) once, so that a chain that loops fails here instead of
  // reading the same sectors over and over. A chain that ends early or leaves
  // its table fails when the read gets there.
  auto walk = [](auto& table, uint32_t sect, uint64_t blocks) {
    ChainGuard guard(table.Count());
    for (uint64_t i = 0; i < blocks && sect < table.Count(); ++i) {
      guard.Visit(sect);
      sect = table.GetNextSector(sect);
    }
  };
  const uint64_t size = dir_->ulSize;
  if (size < header_->ulMiniSectorCutoff()) {
    const uint64_t mini_size = header_->MiniSectorSize();
    walk(*mini_fat_, dir_->SectStart(), (size + mini_size - 1) / mini_size);
    walk(*fat_, root_->SectStart(), fat_->Count());
  } else {
    const uint64_t sector_size = header_->SectorSize();
    walk(*fat_, dir_->SectStart(), (size + sector_size - 1) / sector_size);
  }
}

void Ole2File::Read(std::span<uint8_t> buffer) {
  if (buffer.empty()) return;
  if (buffer.size() > static_cast<size_t>(INT32_MAX)) ThrowFileInvalid();
  ReadMem(buffer.data(), static_cast<int32_t>(buffer.size()));
}

void Ole2File::ReadMem(void* buffer, int32_t count) {
  if (!dir_) return;
  CheckNotPrepared();
  if (count < 0) ThrowFileInvalid();
  const int64_t size = static_cast<int64_t>(dir_->ulSize);
  if (stream_pos_ + count > size) {
    throw XlsError(messages::Format(messages::kEndOfStream, static_cast<long long>(stream_pos_ + count - size)));
  }
  auto* out = static_cast<uint8_t*>(buffer);
  // Work on a copy of the position so that a read that fails half-way changes nothing.
  int64_t pos = stream_pos_;
  int64_t read = 0;
  if (dir_->ulSize < header_->ulMiniSectorCutoff()) {
    const uint16_t mini_shift = header_->uMiniSectorShift();
    const int64_t mini_size = int64_t{1} << mini_shift;
    const int d = header_->uSectorShift() - mini_shift;
    const uint32_t per_sector_mask = (1u << d) - 1;
    uint32_t mini = mini_fat_->FindSector(dir_->SectStart(), pos >> mini_shift);
    while (read < count) {
      if ((pos >> mini_shift) >= static_cast<int64_t>(mini_fat_->Count())) ThrowFileInvalid();  // looping chain
      const uint32_t holding = fat_->FindSector(root_->SectStart(), static_cast<int64_t>(mini) >> d);
      CheckSector(holding);
      sector_buffer_->Load(holding);
      const int64_t base = static_cast<int64_t>(mini & per_sector_mask) << mini_shift;
      int64_t n_read = 0;
      sector_buffer_->ReadMem(out, read, n_read, base + (pos & (mini_size - 1)), count - read, base + mini_size);
      pos += n_read;
      read += n_read;
      if (read < count) mini = mini_fat_->GetNextSector(mini);
    }
  } else {
    const uint16_t shift = header_->uSectorShift();
    const int64_t sector_size = header_->SectorSize();
    uint32_t sect = fat_->FindSector(dir_->SectStart(), pos >> shift);
    while (read < count) {
      if ((pos >> shift) >= static_cast<int64_t>(fat_->Count())) ThrowFileInvalid();  // looping chain
      CheckSector(sect);
      sector_buffer_->Load(sect);
      int64_t n_read = 0;
      sector_buffer_->ReadMem(out, read, n_read, pos & (sector_size - 1), count - read, sector_size);
      pos += n_read;
      read += n_read;
      if (read < count) sect = fat_->GetNextSector(sect);
    }
  }
  stream_pos_ = pos;
}

bool Ole2File::NextEof(int64_t count) const {
  CheckNotPrepared();
  return stream_pos_ + count >= Length();
}

bool Ole2File::Eof() const {
  CheckNotPrepared();
  return stream_pos_ >= Length();
}

int64_t Ole2File::Length() const { return dir_ ? static_cast<int64_t>(dir_->ulSize) : 0; }

int64_t Ole2File::Position() const {
  if (prepared_for_write_) return Length();
  return stream_pos_;
}

std::string Ole2File::SelectWorkbookStream() {
  if (prepared_for_write_) ThrowInvalidOperation("Workbook");
  for (const std::string_view name : {"Workbook", "Book"}) {
    dir_ = FindDir(Utf8ToUtf16(name));
    if (dir_ == nullptr || dir_->ObjType() != STGTY_STREAM) continue;
    stream_pos_ = 0;
    CheckStreamChain();
    return std::string(name);
  }
  dir_.reset();
  throw XlsError(messages::Format(messages::kNoWorkbookStream, {FileName()}));
}

void Ole2File::PrepareForWrite(std::ostream& out_stream, std::string_view o_stream_name,
                               const std::vector<std::string>& delete_storages, std::string_view new_name) {
  if (prepared_for_write_ || not_xls97_) ThrowInvalidOperation("");
  if (header_->ulMiniSectorCutoff() > kMaxMiniSectorCutoff) ThrowFileInvalid();
  // The copy rewrites sector numbers in the header as it goes; a copy that
  // fails half-way leaves the object able to read as before.
  const auto saved_header = header_->Data();
  try {
    CopyForWrite(out_stream, o_stream_name, delete_storages, new_name);
  } catch (...) {
    header_->Data() = saved_header;
    dir_.reset();
    throw;
  }
}

void Ole2File::CopyForWrite(std::ostream& out_stream, std::string_view o_stream_name,
                            const std::vector<std::string>& delete_storages, std::string_view new_name) {
  dir_start_pos_ = -1;
  auto new_fat = std::make_unique<Ole2FAT>(*header_);
  std::ostream& out = out_stream;
  const int64_t start = TellOut(out);
  dir_.reset();

  const bool deleting = !delete_storages.empty();
  bool make_black = false;
  const std::vector<OneDirEntry> tree = deleting ? TreeWithout(delete_storages, make_black) : std::vector<OneDirEntry>{};
  size_t entry_no = 0;

  const uint32_t sector_size = header_->SectorSize();
  const uint32_t cutoff = header_->ulMiniSectorCutoff();
  const std::u16string target_name = Utf8ToUtf16(o_stream_name);
  const MiniStreamPlan mini_plan = PlanMiniStream(tree, target_name);
  std::vector<uint8_t> dir_sector(sector_size);
  std::vector<uint8_t> data(sector_size);

  // The header's block: written last, when the FAT is known.
  WriteFill(out, 0, sector_size);

  // Copies the chain from `src` covering `size` bytes to consecutive output
  // sectors; for the mini stream, with the mini sectors that hold no live
  // stream zeroed.
  const uint32_t mini_size = header_->MiniSectorSize();
  auto copy_chain = [&](uint32_t src, uint64_t size, bool mini_stream) {
    uint64_t copied = 0;
    ChainGuard guard(fat_->Count());
    while (src != kEndOfChain && copied < size) {
      guard.Visit(src);
      ReadStreamSector(src, data.data(), std::min<uint64_t>(sector_size, size - copied));
      for (uint32_t at = 0; mini_stream && at < sector_size; at += mini_size) {
        if (!mini_plan.Live((copied + at) / mini_size)) std::fill_n(data.begin() + at, mini_size, 0);
      }
      const uint32_t out_sect = static_cast<uint32_t>(new_fat->Count());
      WriteBytes(out, data.data(), data.size());
      XlsAssert(TellOut(out) == header_->SectToStPos(out_sect + 1, start), messages::kNewStreamIoError.data());
      src = fat_->GetNextSector(src);
      copied += sector_size;
      new_fat->Add(src == kEndOfChain || copied >= size ? kEndOfChain : out_sect + 1);
    }
  };

  bool found = false;
  int64_t previous_dir_sector = -1;
  uint32_t sect = header_->sectDirStart();
  ChainGuard dir_guard(fat_->Count());
  while (sect != kEndOfChain) {
    dir_guard.Visit(sect);
    ReadSector(sect, dir_sector.data());
    int64_t target_pos = -1;
    for (size_t pos = 0; pos + kDirEntrySize <= sector_size; pos += kDirEntrySize, ++entry_no) {
      if (deleting) {
        XlsAssert(entry_no < tree.size(), messages::kNewStreamIoError.data());
        const OneDirEntry& entry = tree[entry_no];
        if (make_black) Ole2Directory::SetColor(dir_sector, pos, DECOLOR_BLACK);
        if (entry.deleted) {
          BlankEntry(dir_sector, pos);
          continue;
        }
        Ole2Directory::SetLeftSid(dir_sector, pos, static_cast<uint32_t>(entry.left_sid));
        Ole2Directory::SetRightSid(dir_sector, pos, static_cast<uint32_t>(entry.right_sid));
        Ole2Directory::SetChildSid(dir_sector, pos, static_cast<uint32_t>(entry.child_sid));
      }
      const STGTY type = Ole2Directory::GetType(dir_sector, pos);
      const uint32_t size = Ole2Directory::GetSize(dir_sector, pos);
      // The first stream with the name is the one the reader selects; it gets the new data.
      if (!found && type == STGTY_STREAM &&
          Ole2Directory::NamesEqual(Ole2Directory::GetName(dir_sector, pos), target_name)) {
        Ole2Directory::SetSectStart(dir_sector, pos, kEndOfChain);
        Ole2Directory::SetSize(dir_sector, pos, 0);
        if (!new_name.empty()) Ole2Directory::SetName(dir_sector, pos, Utf8ToUtf16(new_name));
        dir_ = std::make_unique<Ole2Directory>(dir_sector, pos);
        target_pos = static_cast<int64_t>(pos);
        found = true;
        continue;
      }
      // The root's chain is the mini stream; small streams live inside it.
      if (type != STGTY_ROOT && !(type == STGTY_STREAM && size >= cutoff)) continue;
      uint32_t src = Ole2Directory::GetSectStart(dir_sector, pos);
      uint64_t copy_size = size;
      if (type == STGTY_ROOT) {
        copy_size = mini_plan.Size();
        if (copy_size != size) Ole2Directory::SetSize(dir_sector, pos, static_cast<uint32_t>(copy_size));
        if (copy_size == 0) {
          Ole2Directory::SetSectStart(dir_sector, pos, kEndOfChain);
          continue;
        }
      }
      if (src != kEndOfChain) Ole2Directory::SetSectStart(dir_sector, pos, static_cast<uint32_t>(new_fat->Count()));
      copy_chain(src, copy_size, type == STGTY_ROOT);
    }
    if (target_pos >= 0) dir_start_pos_ = TellOut(out) + target_pos;
    const uint32_t out_sect = static_cast<uint32_t>(new_fat->Count());
    WriteBytes(out, dir_sector.data(), dir_sector.size());
    new_fat->Add(kEndOfChain);
    if (previous_dir_sector < 0) {
      header_->SetSectDirStart(out_sect);
    } else {
      new_fat->SetEntry(static_cast<uint32_t>(previous_dir_sector), out_sect);
    }
    previous_dir_sector = out_sect;
    sect = fat_->GetNextSector(sect);
  }
  if (!found) ThrowInvalidOperation("");

  WriteMiniFAT(out, mini_plan.Entries(), *new_fat);

  fat_ = std::move(new_fat);
  out_stream_ = &out;
  pending_ = std::make_unique<uint8_t[]>(kPendingCapacity);
  header_->SetStartOfs(start);
  sector_buffer_.reset();
  root_.reset();
  prepared_for_write_ = true;
  dir_->SetSectStart(static_cast<uint32_t>(fat_->Count()));
  dir_->ulSize = 0;
}

std::vector<OneDirEntry> Ole2File::TreeWithout(const std::vector<std::string>& delete_storages, bool& make_black) {
  // The directory as a tree, with the named entries and their subtrees
  // deleted and the links around them repaired.
  std::vector<OneDirEntry> tree;
  WalkDirectory([&](std::span<const uint8_t> sector) {
    for (size_t pos = 0; pos + kDirEntrySize <= sector.size(); pos += kDirEntrySize) {
      tree.emplace_back(Ole2Directory::GetName(sector, pos),
                        static_cast<int32_t>(Ole2Directory::GetLeftSid(sector, pos)),
                        static_cast<int32_t>(Ole2Directory::GetRightSid(sector, pos)),
                        static_cast<int32_t>(Ole2Directory::GetChildSid(sector, pos)),
                        Ole2Directory::GetColor(sector, pos));
    }
    return true;
  });
  std::vector<std::u16string> names;
  for (const std::string& name : delete_storages) names.push_back(Utf8ToUtf16(name));
  make_black = DeleteEntries(tree, names);
  return tree;
}

void Ole2File::BlankEntry(std::span<uint8_t> dir_sector, size_t pos) {
  // An unused entry: no name, type or colour; no siblings or child
  // (NOSTREAM, all bits set); no class, state, times, start or size.
  constexpr size_t kSiblingsOfs = 68;
  constexpr size_t kSiblingsSize = 12;  // left, right, child
  constexpr size_t kClassOfs = kSiblingsOfs + kSiblingsSize;
  const auto entry = dir_sector.begin() + static_cast<std::ptrdiff_t>(pos);
  std::fill_n(entry, kSiblingsOfs, 0);
  std::fill_n(entry + kSiblingsOfs, kSiblingsSize, 0xFF);
  std::fill_n(entry + kClassOfs, kDirEntrySize - kClassOfs, 0);
}

void Ole2File::WriteMiniFAT(std::ostream& out, const std::vector<uint32_t>& mini_entries, Ole2FAT& new_fat) {
  // The MiniFAT of the live small streams, in consecutive sectors.
  const uint32_t sector_size = header_->SectorSize();
  std::vector<uint8_t> data(sector_size);
  const size_t per_sector = sector_size / 4;
  const size_t mini_fat_sectors = (mini_entries.size() + per_sector - 1) / per_sector;
  header_->SetSectMiniFatStart(mini_fat_sectors > 0 ? static_cast<uint32_t>(new_fat.Count()) : kEndOfChain);
  header_->SetCsectMiniFat(static_cast<uint32_t>(mini_fat_sectors));
  for (size_t i = 0; i < mini_fat_sectors; ++i) {
    for (size_t e = 0; e < per_sector; ++e) {
      const size_t index = i * per_sector + e;
      PutU32(data.data() + 4 * e, index < mini_entries.size() ? mini_entries[index] : kFreeSect);
    }
    const uint32_t out_sect = static_cast<uint32_t>(new_fat.Count());
    WriteBytes(out, data.data(), data.size());
    new_fat.Add(i + 1 < mini_fat_sectors ? out_sect + 1 : kEndOfChain);
  }
}

MiniStreamPlan Ole2File::PlanMiniStream(const std::vector<OneDirEntry>& tree, std::u16string_view target_name) {
  // The small streams that stay: neither deleted nor the stream being
  // replaced (the first stream of that name, as the copy decides).
  const uint32_t cutoff = header_->ulMiniSectorCutoff();
  std::vector<SmallStream> streams;
  bool target_seen = false;
  size_t entry_no = 0;
  WalkDirectory([&](std::span<const uint8_t> sector) {
    for (size_t pos = 0; pos + kDirEntrySize <= sector.size(); pos += kDirEntrySize, ++entry_no) {
      if (!tree.empty() && (entry_no >= tree.size() || tree[entry_no].deleted)) continue;
      if (Ole2Directory::GetType(sector, pos) != STGTY_STREAM) continue;
      if (!target_seen && Ole2Directory::NamesEqual(Ole2Directory::GetName(sector, pos), target_name)) {
        target_seen = true;
        continue;
      }
      const uint32_t size = Ole2Directory::GetSize(sector, pos);
      if (size < cutoff) streams.push_back({Ole2Directory::GetSectStart(sector, pos), size});
    }
    return true;
  });
  return MiniStreamPlan(mini_fat_->Entries(), streams, header_->MiniSectorSize(), root_->ulSize);
}

void Ole2File::WriteRaw(const void* buffer, size_t count) {
  if (!dir_) return;
  if (!prepared_for_write_ || completed_) ThrowInvalidOperation("");
  // Records arrive a few bytes at a time; the output stream gets them in
  // large pieces.
  if (pending_size_ + count > kPendingCapacity) FlushPending();
  if (count >= kPendingCapacity) {
    WriteBytes(*out_stream_, buffer, count);
  } else {
    std::memcpy(pending_.get() + pending_size_, buffer, count);
    pending_size_ += count;
  }
  dir_->ulSize += count;
}

void Ole2File::FlushPending() {
  if (pending_size_ == 0) return;
  WriteBytes(*out_stream_, pending_.get(), pending_size_);
  pending_size_ = 0;
}

void Ole2File::WriteMem(const void* buffer, int32_t count) {
  if (count < 0) ThrowInvalidOperation("");
  WriteRaw(buffer, static_cast<size_t>(count));
}

Ole2File::FatLayout Ole2File::LayOutFat(uint64_t data_sectors, int entry_shift, uint64_t per_difat_sector) {
  // K FAT sectors must hold every sector's entry including their own; past
  // 109 of them, D DIFAT sectors list the rest. Each count depends on the
  // other, so both grow until they hold still.
  FatLayout layout;
  for (;;) {
    const uint64_t n = data_sectors + layout.difat_sectors;
    uint64_t k = ((n - 1) >> entry_shift) + 1;
    for (;;) {
      const uint64_t next_k = ((n + k - 1) >> entry_shift) + 1;
      if (next_k == k) break;
      k = next_k;
    }
    layout.sectors_before_fat = n;
    layout.fat_sectors = k;
    const uint64_t next_d = k > kHeaderDifatSlots ? (k - kHeaderDifatSlots - 1) / per_difat_sector + 1 : 0;
    if (next_d == layout.difat_sectors) return layout;
    layout.difat_sectors = next_d;
  }
}

void Ole2File::Complete() {
  if (!prepared_for_write_ || completed_) return;
  completed_ = true;  // a failure below is not retried by the destructor
  std::ostream& out = *out_stream_;
  FlushPending();
  const int64_t start = header_->StartOfs();
  const uint16_t shift = header_->uSectorShift();
  const uint32_t sector_size = header_->SectorSize();
  const uint64_t c = fat_->Count();

  // The stream never goes to the mini stream: it is at least the cut-off long.
  uint64_t size = dir_->ulSize;
  if (size < header_->ulMiniSectorCutoff()) {
    WriteFill(out, 0, header_->ulMiniSectorCutoff() - size);
    size = header_->ulMiniSectorCutoff();
    dir_->ulSize = size;
  }
  if (size % sector_size != 0) WriteFill(out, 0, sector_size - size % sector_size);
  const uint64_t ns = size == 0 ? 0 : ((size - 1) >> shift) + 1;
  // One zero sector follows the data. It belongs to no chain (FREESECT in
  // the FAT below): a chain longer than its stream makes strict readers
  // reject the file as corrupt.
  WriteFill(out, 0, sector_size);

  const uint64_t p = sector_size / 4 - 1;
  const FatLayout layout = LayOutFat(c + ns + 1, shift - 2, p);
  const uint64_t d = layout.difat_sectors;
  const uint64_t n = layout.sectors_before_fat;
  const uint64_t k = layout.fat_sectors;
  XlsAssert(n + k <= kFreeSect - 4, messages::kNewStreamIoError.data());
  header_->SetCsectFat(static_cast<uint32_t>(k));
  header_->SetCsectDif(static_cast<uint32_t>(d));
  header_->SetSectDifStart(d > 0 ? static_cast<uint32_t>(c + ns + 1) : kEndOfChain);
  const uint64_t first_fat_sector = c + ns + 1 + d;

  XlsAssert(TellOut(out) == header_->SectToStPos(static_cast<uint32_t>(c + ns + 1), start),
            messages::kNewStreamIoError.data());
  std::vector<uint8_t> sector(sector_size);
  for (uint64_t j = 0; j < d; ++j) {
    const uint64_t listed = j + 1 < d ? p : (k - kHeaderDifatSlots - 1) % p + 1;
    for (uint64_t i = 0; i <= p; ++i) PutU32(sector.data() + 4 * i, kFreeSect);
    for (uint64_t i = 0; i < listed; ++i) {
      PutU32(sector.data() + 4 * i, static_cast<uint32_t>(first_fat_sector + kHeaderDifatSlots + p * j + i));
    }
    PutU32(sector.data() + 4 * p, j + 1 < d ? static_cast<uint32_t>(c + ns + 2 + j) : kFreeSect);
    WriteBytes(out, sector.data(), sector.size());
  }

  // The FAT: what PrepareForWrite copied, the new stream's chain, the free
  // zero sector, the DIFAT sectors, the FAT sectors; the rest of its last sector FF.
  std::vector<uint8_t> fat_bytes(static_cast<size_t>(k) * sector_size, 0xFF);
  size_t at = 0;
  auto put = [&](uint32_t entry) {
    PutU32(fat_bytes.data() + at, entry);
    at += 4;
  };
  for (uint32_t entry : fat_->Entries()) put(entry);
  for (uint64_t i = 1; i <= ns; ++i) put(i < ns ? static_cast<uint32_t>(c + i) : kEndOfChain);
  put(kFreeSect);
  for (uint64_t i = 0; i < d; ++i) put(kDifSect);
  for (uint64_t i = 0; i < k; ++i) put(kFatSect);
  WriteBytes(out, fat_bytes.data(), fat_bytes.size());
  const int64_t end = TellOut(out);

  dir_->SetXulSize(static_cast<uint32_t>(size));
  dir_->SetSectStart(ns > 0 ? static_cast<uint32_t>(c) : kEndOfChain);  // an empty stream has no chain
  SeekOut(out, dir_start_pos_);
  WriteBytes(out, dir_->Data().data(), kDirEntrySize);

  SeekOut(out, start);
  header_->Save(out);
  std::array<uint8_t, kHeaderDifatSize> difat;
  for (size_t i = 0; i < kHeaderDifatSlots; ++i) {
    PutU32(difat.data() + 4 * i, i < k ? static_cast<uint32_t>(first_fat_sector + i) : kFreeSect);
  }
  WriteBytes(out, difat.data(), difat.size());
  SeekOut(out, end);
  out.flush();
  if (!out) throw XlsError(std::string(messages::kOutputStreamError));
}

}  // namespace xls::ole2
