/*
 * Keeps the pool, the list and the hash index of the strings in step while cells add, share and
 * release them, and turns them into records on a save. A new text is encoded straight at the end
 * of pool_, looked up by hash, then kept or cut off again. Sorting waits until an operation needs
 * the order, with needs_sort_ carrying the debt between calls. Entries without references must
 * leave through FixRefs before the table is sized or saved. Once SpillStrings has run, sizing and
 * saving first copy the strings into the spilled table and let it do the work.
 */
#include "xls/model/sst.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "xls/biff/biff_string.h"
#include "xls/biff/label_records.h"
#include "xls/biff/record_ids.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/utf.h"
#include "xls/common/xls_error.h"
#include "xls/model/spilled_strings.h"
#include "xls/model/sst_writer.h"

namespace xls::model {

namespace {

// Entry header fields.
constexpr size_t kRefsOfs = 0;
constexpr size_t kStreamPosOfs = 4;
constexpr size_t kRecordOfs = 8;
constexpr size_t kIndexOfs = 12;


// Entry order on encoded strings: the shorter first, equal sizes by bytes.
bool StringLess(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  // The sizes are those of the encoded strings, so "b" (4 bytes) comes before "aa" (5 bytes). Two
  // 8-bit characters and one 16-bit character both take 5 bytes; there the length byte decides, 1
  // before 2.
  if (a.size() != b.size()) return a.size() < b.size();
  return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

}  // namespace

// ---------------------------------------------------------------------- SST

SST::SST() { pool_.reserve(64 * 1024); }

// Defined here because the header only declares SpilledStrings, and the unique_ptr needs the
// complete type to destroy it.
SST::~SST() = default;

void SST::SpillStrings(const std::filesystem::path& spill_folder, size_t memory_bound) {
  if (spilled_ == nullptr) spilled_ = std::make_unique<SpilledStrings>(spill_folder, memory_bound);
}

uint32_t SST::AddStreamedText(std::string_view utf8) {
  // Once merged, the final order may already have been used for a size or a save, so no streamed
  // text may follow.
  XlsAssert(spilled_ != nullptr && !is_merged_, "Streamed strings without their table");
  return spilled_->AddText(utf8);
}

uint32_t SST::StreamedIndex(uint32_t id) const {
  XlsAssert(spilled_ != nullptr, "Streamed strings without their table");
  return spilled_->FinalIndex(id);
}

std::span<const uint32_t> SST::StreamedIndexes() const {
  XlsAssert(spilled_ != nullptr, "Streamed strings without their table");
  return spilled_->FinalIndexes();
}

// Copies this table's strings into the spilled one, each with its whole reference count, and notes
// which id each entry received. is_merged_ makes this happen once: a size request followed by a
// save would otherwise count every reference twice.
SpilledStrings& SST::MergeIntoSpilled() const {
  if (!is_merged_) {
    for (int64_t entry : list_) {
      const uint32_t refs = RefCount(entry);
      XlsAssert(refs > 0, messages::kAssertRefsAboveZero);
      merged_.emplace_back(entry, spilled_->Add(StringBytes(entry), refs));
    }
    is_merged_ = true;
  }
  // Catches a list that has grown or shrunk since the merge, as merged_ would no longer match it.
  XlsAssert(merged_.size() == list_.size(), "Strings added after the shared strings were written");
  return *spilled_;
}

void SST::SaveWithSpilled(ByteWriter& data_stream) {
  MergeIntoSpilled().SaveToStream(data_stream);
  // The final indexes exist only after the spilled table has been sorted, so they are copied into
  // the entry headers after the save. EntryIndex then works the same in both modes.
  for (const auto& [entry, id] : merged_) PutU32(pool_.data() + entry + kIndexOfs, spilled_->FinalIndex(id));
}

void SST::Clear() {
  ForgetRecentTexts();
  list_.clear();
  index_.Clear();
  needs_sort_ = false;
  ListChanged();
  // The streamed cells that own the spilled strings go with the sheets.
  spilled_.reset();
  merged_.clear();
  is_merged_ = false;
}

// No size is stored with an entry; it is worked out from the string's own header each time.
size_t SST::StringSize(int64_t entry) const {
  return ParseString(pool_.data() + entry + kEntryHeaderSize).total();
}

// The span points into pool_ and is invalid as soon as the pool grows.
std::span<const uint8_t> SST::StringBytes(int64_t entry) const {
  return {pool_.data() + entry + kEntryHeaderSize, StringSize(entry)};
}

bool SST::EntryLess(int64_t a, int64_t b) const { return StringLess(StringBytes(a), StringBytes(b)); }

// Runs from const methods and reorders list_, so a list position obtained before a string was
// added may mean another string afterwards. Pool offsets are unaffected.
void SST::EnsureSorted() const {
  if (!needs_sort_) return;
  // The entry order on keys holding each string's size and first 16 bytes
  // (big-endian, so that comparing them compares the bytes): most comparisons
  // never reach the pool.
  struct Key {
    size_t size;
    uint64_t head[2];
    int64_t entry;
  };
  std::vector<Key> keys;
  keys.reserve(list_.size());
  for (int64_t entry : list_) {
    const auto bytes = StringBytes(entry);
    Key key{bytes.size(), {0, 0}, entry};
    for (size_t i = 0; i < 16; ++i) {
      // Shorter strings are padded with zeros, which cannot confuse the order because sizes are
      // compared first. "ab" is encoded as 02 00 00 61 62 and gives head[0] = 0x0200006162000000.
      key.head[i / 8] = (key.head[i / 8] << 8) | (i < bytes.size() ? bytes[i] : 0);
    }
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end(), [this](const Key& a, const Key& b) {
    if (a.size != b.size) return a.size < b.size;
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    // Up to 16 bytes the heads hold the whole string, so equal heads mean equal strings and the
    // answer must be false. Longer ones go on from byte 16.
    return a.size > 16 &&
           std::memcmp(StringBytes(a.entry).data() + 16, StringBytes(b.entry).data() + 16, a.size - 16) < 0;
  });
  for (size_t i = 0; i < keys.size(); ++i) list_[i] = keys[i].entry;
  needs_sort_ = false;
}

// Forces the flag because Load appends in file order without setting it; EnsureSorted alone would
// leave a loaded list as it is.
void SST::Sort() {
  needs_sort_ = true;
  EnsureSorted();
}

// The zeroed header gives the entry a reference count of 0. `encoded` must not point into pool_,
// which may move while growing.
int64_t SST::AppendEntry(std::span<const uint8_t> encoded) {
  const auto entry = static_cast<int64_t>(pool_.size());
  pool_.resize(pool_.size() + kEntryHeaderSize, 0);
  pool_.insert(pool_.end(), encoded.begin(), encoded.end());
  return entry;
}

// Duplicates in the record are kept as separate entries, since dropping one would shift the index
// of every string after it.
void SST::Load(const biff::SSTRecord& record) {
  ForgetRecentTexts();
  const size_t old_list = list_.size();
  const size_t old_pool = pool_.size();
  const bool old_needs_sort = needs_sort_;
  try {
    const biff::BaseRecord* current = &record;
    // The body starts with the total and the unique count, 4 bytes each; the strings follow.
    int32_t ofs = 8;
    for (uint32_t i = 0; i < record.Count(); ++i) {
      // Some writers count more strings than they write: the table holds
      // those there are, and a cell that refers past them fails when read.
      if (ofs >= current->DataSize() && current->Continue() == nullptr) break;
      // The loop relies on this call moving both current and ofs past the string, into a CONTINUE
      // record where needed.
      const biff::BiffString text(2, current, ofs);
      const int64_t entry = AppendEntry(text.Encode(true));
      list_.push_back(entry);
      IndexEntry(entry);
    }
    ListChanged();
  } catch (...) {
    // A failed load leaves the table as it was.
    list_.resize(old_list);
    pool_.resize(old_pool);
    needs_sort_ = old_needs_sort;
    // The index may hold offsets beyond the shortened pool, and a later lookup would read strings
    // there.
    RebuildIndex();
    ListChanged();
    throw;
  }
}

// A repeat of a short plain text is answered from its slot in recent_ and only gains a reference.
// Texts with runs go round the slots, as a slot records the text alone and would return the entry
// without runs. Two texts that share a slot simply replace each other.
int64_t SST::AddString(std::string_view utf8, const RTFRunList& runs) {
  if (!runs.empty() || utf8.size() > kRecentTextMax) return AddUtf8(utf8, runs);
  if (recent_.empty()) recent_.resize(kRecentSlots);
  RecentText& slot = recent_[std::hash<std::string_view>{}(utf8) & (kRecentSlots - 1)];
  if (slot.entry >= 0 && slot.size == utf8.size() && std::memcmp(slot.bytes, utf8.data(), utf8.size()) == 0) {
    AddRef(slot.entry);
    return slot.entry;
  }
  const int64_t entry = AddUtf8(utf8, runs);
  slot.entry = entry;
  slot.size = static_cast<uint32_t>(utf8.size());
  if (!utf8.empty()) std::memcpy(slot.bytes, utf8.data(), utf8.size());
  return entry;
}

int64_t SST::AddUtf8(std::string_view utf8, const RTFRunList& runs) {
  // Plain ASCII is already its own 8-bit form: most texts skip the UTF-16 step.
  const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    // Converted into a buffer kept for the purpose: no allocation per text.
    if (utf16_scratch_.size() < utf8.size()) utf16_scratch_.resize(utf8.size());
    // The buffer is large enough with one unit per UTF-8 byte: a 3-byte sequence becomes one
    // UTF-16 unit and a 4-byte sequence two.
    const size_t length = Utf8ToUtf16(utf8, utf16_scratch_.data());
    return AddString(std::u16string_view(utf16_scratch_.data(), length), runs);
  }
  return AddChars(utf8.size(), false, runs, [&](uint8_t* p) { std::memcpy(p, utf8.data(), utf8.size()); });
}

int64_t SST::AddString(std::u16string_view text, const RTFRunList& runs) {
  // One character above 0xFF makes the whole string 16-bit: "é" (0xE9) stays 8-bit, "€" (0x20AC)
  // does not. Equal texts thus always get equal bytes, which the duplicate check in AddEncoded
  // depends on.
  const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
  return AddChars(text.size(), wide, runs, [&](uint8_t* p) {
    for (char16_t c : text) {
      if (wide) {
        PutU16(p, static_cast<uint16_t>(c));
        p += 2;
      } else {
        *p++ = static_cast<uint8_t>(c);
      }
    }
  });
}

// Builds the candidate in place at the end of pool_, so a new string needs no second copy. The
// source text must not lie in pool_, because the resize may move it before write_chars reads it.
template <typename WriteChars>
int64_t SST::AddChars(size_t length, bool wide, const RTFRunList& runs, WriteChars write_chars) {
  // The length and run count fields are 16-bit: refuse rather than cut.
  if (length > 65535 || runs.size() > 65535) throw XlsError(std::string(messages::kInvalidStringRecord));
  const size_t candidate = pool_.size();
  // Five 16-bit characters with two runs take 3 + 2 + 10 + 8 = 23 bytes, after the 16 of the entry
  // header.
  const size_t size = 3 + (runs.empty() ? 0 : 2) + length * (wide ? 2 : 1) + 4 * runs.size();
  pool_.resize(candidate + kEntryHeaderSize + size, 0);
  uint8_t* p = pool_.data() + candidate + kEntryHeaderSize;
  PutU16(p, static_cast<uint16_t>(length));
  p[2] = static_cast<uint8_t>((wide ? biff::BiffString::kWide : 0) | (runs.empty() ? 0 : biff::BiffString::kRichText));
  p += 3;
  if (!runs.empty()) {
    PutU16(p, static_cast<uint16_t>(runs.size()));
    p += 2;
  }
  write_chars(p);
  p += length * (wide ? 2 : 1);
  for (const RTFRun& run : runs) {
    PutU16(p, run.first_char);
    PutU16(p + 2, run.font_index);
    p += 4;
  }
  return AddEncoded(candidate);
}

// Expects the candidate to be the last thing in pool_. If an equal string exists, the pool is cut
// back to candidate_start and the older entry gains the reference; otherwise the candidate joins
// the list and the index.
int64_t SST::AddEncoded(size_t candidate_start) {
  const auto candidate = static_cast<int64_t>(candidate_start);
  const std::span<const uint8_t> bytes = StringBytes(candidate);
  const uint64_t hash = SSTIndex::Hash(bytes);
  const int64_t found = index_.Find(hash, [&](int64_t entry) {
    const auto existing = StringBytes(entry);
    return existing.size() == bytes.size() && std::memcmp(existing.data(), bytes.data(), bytes.size()) == 0;
  });
  if (found >= 0) {
    pool_.resize(candidate_start);
    AddRef(found);
    return found;
  }
  // Strings that arrive in ascending order never cause a sort. After "a", "b", "aa" the list is
  // still in order; a following "c" is shorter than "aa" and sets the flag.
  if (!list_.empty() && !needs_sort_ && !EntryLess(list_.back(), candidate)) needs_sort_ = true;
  list_.push_back(candidate);
  index_.Insert(candidate, hash);
  ListChanged();
  PutU32(pool_.data() + candidate + kRefsOfs, 1);
  return candidate;
}

bool SST::Find(std::span<const uint8_t> encoded, int32_t& index) const {
  EnsureSorted();
  const auto it = std::lower_bound(list_.begin(), list_.end(), encoded, [this](int64_t entry, std::span<const uint8_t> key) {
    return StringLess(StringBytes(entry), key);
  });
  // Valid only until the list changes; when nothing matches it may equal the list's size.
  index = static_cast<int32_t>(it - list_.begin());
  if (it == list_.end()) return false;
  const auto bytes = StringBytes(*it);
  return bytes.size() == encoded.size() && std::memcmp(bytes.data(), encoded.data(), bytes.size()) == 0;
}

void SST::IndexEntry(int64_t entry) { index_.Insert(entry, SSTIndex::Hash(StringBytes(entry))); }

void SST::RebuildIndex() {
  index_.Clear();
  for (int64_t entry : list_) IndexEntry(entry);
}

// Erasing keeps the order of the rest, so needs_sort_ stays as it is, but later strings move to
// lower positions. The recent texts and the index must be emptied of the dropped entries, or
// AddString could hand out one that is no longer in the list.
void SST::FixRefs() {
  if (std::erase_if(list_, [this](int64_t entry) { return RefCount(entry) == 0; }) == 0) return;
  ForgetRecentTexts();
  RebuildIndex();
  ListChanged();
}

uint64_t SST::TotalRefs() const {
  uint64_t total = 0;
  for (int64_t entry : list_) {
    const uint32_t refs = RefCount(entry);
    XlsAssert(refs > 0, messages::kAssertRefsAboveZero);
    total += refs;
  }
  return total;
}

void SST::Run(SSTWriter& writer, bool keep_positions) {
  EnsureSorted();
  const uint64_t total = TotalRefs();
  // The record's total is a 32-bit field, so a larger sum is written as the highest value rather
  // than wrapped.
  writer.Begin(static_cast<uint32_t>(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max())),
               static_cast<uint32_t>(list_.size()));
  for (int64_t entry : list_) {
    const SSTStringPosition at = writer.WriteString(pool_.data() + entry + kEntryHeaderSize);
    // Counting for TotalSize passes false, so the positions of the last real save survive it.
    if (keep_positions) {
      PutU32(pool_.data() + entry + kStreamPosOfs, at.stream_position);
      PutU16(pool_.data() + entry + kRecordOfs, at.record_offset);
    }
  }
}

void SST::SaveToStream(ByteWriter& data_stream) {
  if (spilled_ != nullptr) {
    SaveWithSpilled(data_stream);
    return;
  }
  EnsureSorted();
  // The list is sorted by now, so i is the index that cells have to write for this entry.
  for (size_t i = 0; i < list_.size(); ++i) PutU32(pool_.data() + list_[i] + kIndexOfs, static_cast<uint32_t>(i));
  SSTWriter writer(&data_stream);
  Run(writer, true);
  writer.Finish();
  // Needs the positions that Run has just stored in the entry headers.
  WriteExtSST(data_stream);
}

void SST::WriteExtSST(ByteWriter& data_stream) const {
  EnsureSorted();
  model::WriteExtSST(data_stream, Count(), [this](int32_t i) {
    const uint8_t* header = pool_.data() + list_[static_cast<size_t>(i)];
    return SSTStringPosition{GetU32(header + kStreamPosOfs), GetU16(header + kRecordOfs)};
  });
}

int64_t SST::TotalSize() const {
  // Asking for the size already merges the tables, so from here on this table's strings may not
  // change.
  if (spilled_ != nullptr) return MergeIntoSpilled().TotalSize();
  // The size depends on the list alone, and a save asks for it more than once.
  if (total_size_ >= 0) return total_size_;
  SSTWriter writer(nullptr);
  // The cast changes no entry: without keep_positions Run only reads the pool, and list_ is
  // mutable.
  const_cast<SST*>(this)->Run(writer, false);
  total_size_ = writer.Finish() + ExtSSTBuckets(Count()).RecordSize();
  return total_size_;
}

int64_t SST::EntryAt(int32_t index) const {
  EnsureSorted();
  // A negative index becomes a huge unsigned one, so at() throws for it as well as for one past
  // the end.
  return list_.at(static_cast<size_t>(index));
}

std::span<const uint8_t> SST::GetEntry(int64_t entry) const {
  return {pool_.data() + entry, kEntryHeaderSize + StringSize(entry)};
}

uint32_t SST::RefCount(int64_t entry) const { return GetU32(pool_.data() + entry + kRefsOfs); }

void SST::AddRef(int64_t entry) {
  uint8_t* p = pool_.data() + entry + kRefsOfs;
  const uint32_t refs = GetU32(p);
  // Stops at the highest value; wrapping to 0 would let FixRefs drop a string still in use.
  if (refs < std::numeric_limits<uint32_t>::max()) PutU32(p, refs + 1);
}

// An entry that reaches 0 stays in the list and the index until FixRefs, so adding its text again
// before that revives it.
void SST::ReleaseRef(int64_t entry) {
  if (!counts_refs_) return;
  uint8_t* p = pool_.data() + entry + kRefsOfs;
  const uint32_t refs = GetU32(p);
  if (refs > 0) PutU32(p, refs - 1);
}

uint32_t SST::EntryIndex(int64_t entry) const { return GetU32(pool_.data() + entry + kIndexOfs); }

std::u16string SST::EntryWideText(int64_t entry) const {
  const uint8_t* s = pool_.data() + entry + kEntryHeaderSize;
  const StringLayout layout = ParseString(s);
  const uint8_t* chars = s + layout.header_size;
  std::u16string text;
  text.reserve(layout.length);
  for (size_t i = 0; i < layout.length; ++i) {
    // 8-bit characters are the low bytes of UTF-16 units, so widening them is the whole
    // conversion.
    text.push_back(layout.wide() ? static_cast<char16_t>(GetU16(chars + 2 * i)) : static_cast<char16_t>(chars[i]));
  }
  return text;
}

std::string SST::EntryText(int64_t entry) const { return Utf16ToUtf8(EntryWideText(entry)); }

RichString SST::EntryRichString(int64_t entry) const {
  RichString result;
  result.value = EntryText(entry);
  const uint8_t* s = pool_.data() + entry + kEntryHeaderSize;
  const StringLayout layout = ParseString(s);
  // The runs start right after the characters, 4 bytes each: first character, then font index.
  const uint8_t* runs = s + layout.header_size + layout.chars_size();
  for (size_t i = 0; i < layout.runs; ++i) {
    result.rtf_runs.push_back({GetU16(runs + 4 * i), GetU16(runs + 4 * i + 2)});
  }
  return result;
}

}  // namespace xls::model
