/*
 * Collects distinct strings under ids given in order of arrival, then sorts them and writes them
 * as the shared string table. Records of id and encoded string fill a memory buffer that moves to
 * a spill file when the bound would be passed; the index finds a string by its hash tag and store
 * offset. Sorting works in memory, or by sorted runs and a merge once strings have spilled, and
 * yields the map from id to final position. TotalSize or SaveToStream must have sorted the table
 * before FinalIndex is asked, and adding through AddEncoded discards the sort.
 */
#include "xls/model/spilled_strings.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <queue>

#include "xls/biff/biff_string.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/utf.h"
#include "xls/common/xls_error.h"
#include "xls/model/sst_writer.h"

namespace xls::model {

namespace {

constexpr size_t kIdSize = 4;
constexpr size_t kReadBuffer = 64 * 1024;
// Must stay a power of two, since AddText picks the slot by masking the hash with kRecentSlots -
// 1.
constexpr size_t kRecentSlots = 4096;
constexpr const char* kTooLarge = "The shared strings exceed 4 GiB";
constexpr const char* kDamaged = "A spilled string could not be read back";
constexpr const char* kNotSized = "A string index asked for before the table was sized";

// The last `count` (< 8) bytes of a text as one word, without a copy of a
// varying length: two loads of four that may overlap, or three single bytes.
uint64_t LastBytes(const uint8_t* p, size_t count) {
  if (count >= 4) {
    uint32_t low;
    uint32_t high;
    std::memcpy(&low, p, 4);
    // For five bytes the first load takes bytes 0 to 3 and this one bytes 1 to 4, so nothing past
    // the text is read.
    std::memcpy(&high, p + count - 4, 4);
    return (uint64_t{high} << 32) | low;
  }
  if (count == 0) return 0;
  // One byte is taken three times, two bytes give p[0], p[1], p[1], and three bytes are each taken
  // once.
  return uint64_t{p[0]} | (uint64_t{p[count / 2]} << 8) | (uint64_t{p[count - 1]} << 16);
}

// A hash of `size` bytes at `data`, eight at a time, its bits mixed at the
// end so that both the top byte (the index's segment) and the low bits
// (the slot) spread.
uint64_t QuickHash(const void* data, size_t size) {
  constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The size seeds the hash because LastBytes gives 0 both for an empty tail and for a tail of one
  // zero byte.
  uint64_t hash = size * kOdd;
  size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    hash = (hash ^ word) * kOdd;
    hash ^= hash >> 29;
  }
  hash = (hash ^ LastBytes(bytes + at, size - at)) * 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53ull;
  hash ^= hash >> 33;
  return hash;
}

uint32_t TagOf(std::span<const uint8_t> encoded) {
  const uint64_t hash = QuickHash(encoded.data(), encoded.size());
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// Entry order on encoded strings: the shorter first, equal sizes by bytes.
bool StringLess(const uint8_t* a, size_t a_size, const uint8_t* b, size_t b_size) {
  if (a_size != b_size) return a_size < b_size;
  return std::memcmp(a, b, a_size) < 0;
}

size_t StringSize(const uint8_t* s) { return ParseString(s).total(); }

// Reads a range of a spill file forward, handing out contiguous pieces.
class SpillReader {
 public:
  SpillReader(const SpillFile& file, int64_t begin, int64_t end, size_t buffer)
      : file_(file), next_(begin), end_(end), buffer_(std::max(buffer, size_t{4096})) {}

  // This may refill the buffer, so a span handed out earlier must be used up before asking.
  bool AtEnd() { return Peek(1).empty(); }

  // At least `n` contiguous bytes from the current position (fewer at the end).
  std::span<const uint8_t> Peek(size_t n) {
    // Refill moves the unread bytes to the front and may reallocate the buffer, so each earlier
    // span is invalid after it.
    if (held_ - at_ < n) Refill(n);
    return {buffer_.data() + at_, std::min(n, held_ - at_)};
  }
  // There is no check against held_: the caller may skip only bytes that Peek has returned.
  void Skip(size_t n) { at_ += n; }

  // The next [prefix bytes][encoded string] whole.
  std::span<const uint8_t> NextRecord(size_t prefix) {
    // The size is learned in steps: two length bytes and the flags first, then the optional counts
    // that the flags announce, and only then the whole record. Each Peek may move the buffer, so
    // head is fetched again instead of being reused.
    auto head = Peek(prefix + 3);
    XlsAssert(head.size() == prefix + 3, kDamaged);
    const uint8_t flags = head[prefix + 2];
    const size_t header = 3 + ((flags & biff::BiffString::kRichText) ? 2 : 0) +
                          ((flags & biff::BiffString::kFarEast) ? 4 : 0);
    head = Peek(prefix + header);
    XlsAssert(head.size() == prefix + header, kDamaged);
    const size_t size = prefix + ParseString(head.data() + prefix).total();
    const auto record = Peek(size);
    XlsAssert(record.size() == size, kDamaged);
    Skip(size);
    return record;
  }

 private:
  void Refill(size_t n) {
    std::memmove(buffer_.data(), buffer_.data() + at_, held_ - at_);
    held_ -= at_;
    at_ = 0;
    if (buffer_.size() < n) buffer_.resize(n);
    // The read fills all free room in the buffer, not just the n bytes asked for, but stops at
    // end_ so that a merge reader never runs into the next run.
    const auto want = static_cast<size_t>(std::min<int64_t>(end_ - next_, static_cast<int64_t>(buffer_.size() - held_)));
    const size_t got = file_.ReadAt(next_, buffer_.data() + held_, want);
    XlsAssert(got == want, kDamaged);
    next_ += static_cast<int64_t>(got);
    held_ += got;
  }

  const SpillFile& file_;
  int64_t next_;
  int64_t end_;
  std::vector<uint8_t> buffer_;
  size_t at_ = 0;
  size_t held_ = 0;
};

}  // namespace

// A bound below kMinimumBound is raised to it. The same bound limits the stored strings in memory,
// the length of a sort run and the buffers of the merge.
SpilledStrings::SpilledStrings(std::filesystem::path folder, size_t memory_bound)
    : folder_(std::move(folder)), bound_(std::max(memory_bound, kMinimumBound)) {}

SpilledStrings::~SpilledStrings() = default;

// ------------------------------------------------------------------- adding

uint32_t SpilledStrings::AddText(std::string_view utf8) {
  // A repeat of a short text lately added skips the encoding and the index.
  const bool cached = utf8.size() <= sizeof(RecentText::bytes);
  RecentText* slot = nullptr;
  if (cached) {
    if (recent_.empty()) recent_.resize(kRecentSlots);
    slot = &recent_[QuickHash(utf8.data(), utf8.size()) & (kRecentSlots - 1)];
    // A negative id marks a slot not yet filled. A hit stays valid after sorting because ids do
    // not change, and it leaves the sorted state alone, since only the reference count grows.
    if (slot->id >= 0 && slot->size == utf8.size() && std::memcmp(slot->bytes, utf8.data(), utf8.size()) == 0) {
      ++total_refs_;
      return static_cast<uint32_t>(slot->id);
    }
  }
  const uint32_t id = AddEncoded(Encode(utf8), 1);
  // A different text that falls on the same slot simply replaces the old one; the index still
  // finds the replaced text, only more slowly.
  if (cached) {
    slot->id = id;
    slot->size = static_cast<uint32_t>(utf8.size());
    if (!utf8.empty()) std::memcpy(slot->bytes, utf8.data(), utf8.size());
  }
  return id;
}

std::span<const uint8_t> SpilledStrings::Encode(std::string_view utf8) {
  const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  size_t length = utf8.size();
  bool wide = false;
  if (!ascii) {
    // One unit per UTF-8 byte is enough room: sequences of one to three bytes give one unit and
    // those of four bytes give two.
    if (utf16_scratch_.size() < utf8.size()) utf16_scratch_.resize(utf8.size());
    length = Utf8ToUtf16(utf8, utf16_scratch_.data());
    wide = std::any_of(utf16_scratch_.begin(), utf16_scratch_.begin() + static_cast<std::ptrdiff_t>(length),
                       [](char16_t c) { return c > 0xFF; });
  }
  // The length field is 16-bit: refuse rather than cut.
  if (length > 65535) throw XlsError(std::string(messages::kInvalidStringRecord));
  // "AB" takes 3 + 2 = 5 bytes. A lone U+00E9 still fits one byte per unit and takes 4, while
  // U+20AC needs the wide form and takes 5. The limit checked above counts UTF-16 units, not
  // bytes.
  encode_scratch_.resize(3 + length * (wide ? 2 : 1));
  uint8_t* p = encode_scratch_.data();
  PutU16(p, static_cast<uint16_t>(length));
  p[2] = wide ? biff::BiffString::kWide : 0;
  p += 3;
  const char16_t* units = utf16_scratch_.data();
  if (ascii) {
    std::memcpy(p, utf8.data(), length);
  } else if (wide) {
    for (size_t i = 0; i < length; ++i) PutU16(p + 2 * i, static_cast<uint16_t>(units[i]));
  } else {
    for (size_t i = 0; i < length; ++i) p[i] = static_cast<uint8_t>(units[i]);
  }
  return encode_scratch_;
}

uint32_t SpilledStrings::Add(std::span<const uint8_t> encoded, uint32_t refs) {
  // Stored records carry no length besides the string's own header. A span of another size would
  // make ForEachStored lose its place in all records after it.
  XlsAssert(!encoded.empty() && StringSize(encoded.data()) == encoded.size(), kDamaged);
  return AddEncoded(encoded, refs);
}

uint32_t SpilledStrings::AddEncoded(std::span<const uint8_t> encoded, uint32_t refs) {
  // Even a repeated string discards the sort here, because this happens before the lookup.
  if (sorted_) Unsort();
  if (index_dropped_) RebuildIndex();
  total_refs_ += refs;
  const uint32_t tag = TagOf(encoded);
  const int64_t found = FindStored(encoded, tag);
  if (found >= 0) return static_cast<uint32_t>(found);
  const uint32_t offset = Store(encoded);
  index_.Insert(tag, offset);
  // Store has already written count_ into the record as its id, so the increment has to come after
  // it.
  return count_++;
}

int64_t SpilledStrings::FindStored(std::span<const uint8_t> encoded, uint32_t tag) {
  uint32_t id = 0;
  // The tag only nominates candidates. StoredEquals compares the bytes and, on a match, sets id
  // from the stored record, as the index itself holds offsets and not ids.
  const int64_t place = index_.Find(tag, [&](uint32_t offset) { return StoredEquals(offset, encoded, id); });
  return place < 0 ? -1 : int64_t{id};
}

bool SpilledStrings::StoredEquals(uint32_t offset, std::span<const uint8_t> encoded, uint32_t& id) {
  const size_t size = kIdSize + encoded.size();
  const uint8_t* stored = nullptr;
  // Offsets run on from the file into memory. With memory_start_ at 1000, offset 1050 is byte 50
  // of memory_, and anything below 1000 is read from the file.
  if (offset >= memory_start_) {
    const auto at = static_cast<size_t>(offset - memory_start_);
    // A candidate too near the end to hold this many bytes cannot be the same string; the short
    // file read below is treated likewise.
    if (at + size > memory_.size()) return false;
    stored = memory_.data() + at;
  } else {
    scratch_.resize(size);
    if (store_file_->ReadAt(offset, scratch_.data(), size) != size) return false;
    stored = scratch_.data();
  }
  // An encoded string is delimited by its own header: equal bytes over the
  // candidate's size are the same string.
  if (std::memcmp(stored + kIdSize, encoded.data(), encoded.size()) != 0) return false;
  id = GetU32(stored);
  return true;
}

uint32_t SpilledStrings::Store(std::span<const uint8_t> encoded) {
  const size_t size = kIdSize + encoded.size();
  // Flushing before the append keeps each record whole on one side of memory_start_. A string
  // larger than the bound is still accepted, alone in an empty buffer.
  if (!memory_.empty() && memory_.size() + size > bound_) FlushStore();
  const int64_t offset = memory_start_ + static_cast<int64_t>(memory_.size());
  // The index keeps 32-bit offsets, so the store must end below 4 GiB, counting ids as well as
  // strings.
  XlsAssert(offset + static_cast<int64_t>(size) < std::numeric_limits<uint32_t>::max(), kTooLarge);
  const size_t at = memory_.size();
  memory_.resize(at + size);
  PutU32(memory_.data() + at, count_);
  std::memcpy(memory_.data() + at + kIdSize, encoded.data(), encoded.size());
  return static_cast<uint32_t>(offset);
}

void SpilledStrings::FlushStore() {
  if (store_file_ == nullptr) store_file_ = std::make_unique<SpillFile>(folder_);
  store_file_->Append(memory_.data(), memory_.size());
  // The start moves by exactly what was appended, so offsets already in the index now lead to the
  // same records in the file.
  memory_start_ += static_cast<int64_t>(memory_.size());
  memory_.clear();
}

// Every stored record [id][string], in store order, with its store offset.
template <typename Take>
void SpilledStrings::ForEachStored(Take take) {
  // The file part ends at memory_start_, where the memory part begins, so the offsets passed on
  // are the ones Store returned. A record from the file is valid only during the call to take.
  if (store_file_ != nullptr) {
    SpillReader reader(*store_file_, 0, memory_start_, kReadBuffer);
    int64_t offset = 0;
    while (offset < memory_start_) {
      const auto record = reader.NextRecord(kIdSize);
      take(record, offset);
      offset += static_cast<int64_t>(record.size());
    }
  }
  for (size_t at = 0; at < memory_.size();) {
    const size_t size = kIdSize + StringSize(memory_.data() + at + kIdSize);
    take(std::span<const uint8_t>(memory_.data() + at, size), memory_start_ + static_cast<int64_t>(at));
    at += size;
  }
}

void SpilledStrings::RebuildIndex() {
  index_.Clear();
  ForEachStored([&](std::span<const uint8_t> record, int64_t offset) {
    // No lookup is needed before inserting, since AddEncoded stores a string only after failing to
    // find it.
    index_.Insert(TagOf(record.subspan(kIdSize)), static_cast<uint32_t>(offset));
  });
  index_dropped_ = false;
}

// ------------------------------------------------------------------ sorting

void SpilledStrings::Unsort() {
  sorted_ = false;
  total_size_ = -1;
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<uint32_t>().swap(sorted_offsets_);
  std::vector<uint32_t>().swap(final_index_);
  sorted_file_.reset();
}

void SpilledStrings::Sort() {
  if (sorted_) return;
  if (Spilled()) {
    SortExternally();
  } else {
    SortInMemory();
  }
  sorted_ = true;
}

void SpilledStrings::SortInMemory() {
  // Keys holding each string's size and first 16 bytes (big-endian, so that
  // comparing them compares the bytes): most comparisons never reach the strings.
  struct Key {
    uint32_t size;
    uint32_t at;  // of the string in memory_
    uint64_t head[2];
  };
  std::vector<Key> keys;
  keys.reserve(count_);
  final_index_.assign(count_, 0);
  for (size_t at = 0; at < memory_.size();) {
    const uint8_t* s = memory_.data() + at + kIdSize;
    const size_t size = StringSize(s);
    Key key{static_cast<uint32_t>(size), static_cast<uint32_t>(at + kIdSize), {0, 0}};
    // The encoded "a" is 01 00 00 61, so head[0] becomes 0x0100006100000000. Padding with zeros
    // cannot cause a false tie, because sizes are compared before the heads.
    for (size_t i = 0; i < 16; ++i) key.head[i / 8] = (key.head[i / 8] << 8) | (i < size ? s[i] : 0);
    keys.push_back(key);
    at += kIdSize + size;
  }
  std::sort(keys.begin(), keys.end(), [this](const Key& a, const Key& b) {
    if (a.size != b.size) return a.size < b.size;
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    return a.size > 16 && std::memcmp(memory_.data() + a.at + 16, memory_.data() + b.at + 16, a.size - 16) < 0;
  });
  sorted_offsets_.resize(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    sorted_offsets_[i] = keys[i].at;
    // The id sits just before the string. If "b" came first (id 0) and "a" second (id 1),
    // final_index_ becomes {1, 0}.
    final_index_[GetU32(memory_.data() + keys[i].at - kIdSize)] = static_cast<uint32_t>(i);
  }
}

void SpilledStrings::SortExternally() {
  // Everything goes to the file, the index is rebuilt only if strings come
  // after the save: the memory is the runs' while they are sorted.
  FlushStore();
  std::vector<uint8_t>().swap(memory_);
  index_.Clear();
  // The next AddEncoded sees this flag and rebuilds the index from the store. Without it, strings
  // already stored would not be found and would be added twice.
  index_dropped_ = true;
  SpillFile runs(folder_);
  std::vector<int64_t> run_ends;
  {
    // These buffers live in their own block so that they are freed before MergeRuns allocates its
    // readers.
    std::vector<uint8_t> run;
    std::vector<uint32_t> offsets;
    ForEachStored([&](std::span<const uint8_t> record, int64_t) {
      if (!run.empty() && run.size() + record.size() > bound_) {
        // The file takes the run: memory holds no more than one.
        SortRun(run, offsets);
        runs.Append(run.data(), run.size());
        // Each entry is where a run ends and also where the next begins, which is how MergeRuns
        // cuts the file into readers.
        run_ends.push_back(runs.Size());
        run.clear();
        offsets.clear();
      }
      offsets.push_back(static_cast<uint32_t>(run.size()));
      run.insert(run.end(), record.begin(), record.end());
    });
    if (!run.empty()) {
      SortRun(run, offsets);
      runs.Append(run.data(), run.size());
      run_ends.push_back(runs.Size());
    }
  }
  MergeRuns(runs, run_ends);
}

// Sorts one run in place (its records rearranged in the entry order).
void SpilledStrings::SortRun(std::vector<uint8_t>& run, std::vector<uint32_t>& offsets) {
  // Offsets are sorted instead of records, since records differ in length and cannot be swapped in
  // place. The records are then copied in that order, with their ids, which the merge needs.
  std::sort(offsets.begin(), offsets.end(), [&run](uint32_t a, uint32_t b) {
    const uint8_t* sa = run.data() + a + kIdSize;
    const uint8_t* sb = run.data() + b + kIdSize;
    return StringLess(sa, StringSize(sa), sb, StringSize(sb));
  });
  std::vector<uint8_t> sorted;
  sorted.reserve(run.size());
  for (uint32_t at : offsets) {
    const size_t size = kIdSize + StringSize(run.data() + at + kIdSize);
    sorted.insert(sorted.end(), run.begin() + at, run.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  run.swap(sorted);
}

void SpilledStrings::MergeRuns(const SpillFile& runs, const std::vector<int64_t>& run_ends) {
  final_index_.assign(count_, 0);
  sorted_file_ = std::make_unique<SpillFile>(folder_);
  std::vector<SpillReader> readers;
  readers.reserve(run_ends.size());
  // The bound is shared among the runs plus one part for the output. Three runs under a bound of
  // 64 MiB get 16 MiB each, and out is written once it reaches 16 MiB.
  const size_t per_run = std::max(bound_ / (run_ends.size() + 1), size_t{4096});
  for (size_t i = 0; i < run_ends.size(); ++i) readers.emplace_back(runs, i == 0 ? 0 : run_ends[i - 1], run_ends[i], per_run);
  struct Head {
    std::span<const uint8_t> record;
    size_t run;
  };
  // The arguments are swapped on purpose: a priority_queue puts the greatest element on top, and
  // the merge needs the smallest.
  const auto later = [](const Head& a, const Head& b) {
    const auto sa = a.record.subspan(kIdSize);
    const auto sb = b.record.subspan(kIdSize);
    return StringLess(sb.data(), sb.size(), sa.data(), sa.size());
  };
  std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
  // The queue holds at most one record per run. Every run is sorted, so the smallest of these
  // heads is the smallest string left.
  for (size_t i = 0; i < readers.size(); ++i) {
    if (!readers[i].AtEnd()) heads.push(Head{readers[i].NextRecord(kIdSize), i});
  }
  std::vector<uint8_t> out;
  out.reserve(per_run);
  uint32_t index = 0;
  while (!heads.empty()) {
    const Head head = heads.top();
    heads.pop();
    // Strings leave the queue in final order, so the counter is the final position. The id is used
    // here and left out of the sorted file.
    final_index_[GetU32(head.record.data())] = index++;
    out.insert(out.end(), head.record.begin() + kIdSize, head.record.end());
    if (out.size() >= per_run) {
      sorted_file_->Append(out.data(), out.size());
      out.clear();
    }
    // The record's bytes stay valid until its reader moves on.
    if (!readers[head.run].AtEnd()) heads.push(Head{readers[head.run].NextRecord(kIdSize), head.run});
  }
  sorted_file_->Append(out.data(), out.size());
}

template <typename Take>
void SpilledStrings::ForEachSorted(Take take) {
  // Without a sorted file the sort was done in memory, and sorted_offsets_ points past each id
  // directly at the string.
  if (sorted_file_ == nullptr) {
    for (uint32_t at : sorted_offsets_) take(memory_.data() + at);
    return;
  }
  SpillReader reader(*sorted_file_, 0, sorted_file_->Size(), bound_);
  for (uint32_t i = 0; i < count_; ++i) take(reader.NextRecord(0).data());
}

// ------------------------------------------------------------------ writing

void SpilledStrings::Run(SSTWriter& writer, std::vector<SSTStringPosition>* ext) {
  Sort();
  // The reference total is kept in 64 bits and capped here at the largest 32-bit value instead of
  // wrapping.
  writer.Begin(static_cast<uint32_t>(std::min<uint64_t>(total_refs_, std::numeric_limits<uint32_t>::max())), count_);
  const ExtSSTBuckets buckets(Count());
  uint32_t i = 0;
  ForEachSorted([&](const uint8_t* s) {
    const SSTStringPosition at = writer.WriteString(s);
    // Only the first string of each bucket has its position kept. With 8 per bucket, strings 0, 8
    // and 16 are recorded, and SaveToStream finds the entry for string 16 at ext[16 / 8].
    if (ext != nullptr && i % static_cast<uint32_t>(buckets.per_bucket) == 0) ext->push_back(at);
    ++i;
  });
}

int64_t SpilledStrings::TotalSize() {
  // The cached size survives repeats answered by the recent texts, which change only the reference
  // count; Unsort resets it to -1.
  if (sorted_ && total_size_ >= 0) return total_size_;
  // A writer without a stream goes through the same Run as the save, so the strings are measured
  // by the code that later writes them.
  SSTWriter writer(nullptr);
  Run(writer, nullptr);
  total_size_ = writer.Finish() + ExtSSTBuckets(Count()).RecordSize();
  return total_size_;
}

void SpilledStrings::SaveToStream(ByteWriter& data_stream) {
  SSTWriter writer(&data_stream);
  std::vector<SSTStringPosition> ext;
  Run(writer, &ext);
  writer.Finish();
  const ExtSSTBuckets buckets(Count());
  WriteExtSST(data_stream, Count(), [&](int32_t i) { return ext[static_cast<size_t>(i / buckets.per_bucket)]; });
}

uint32_t SpilledStrings::FinalIndex(uint32_t id) const {
  // Ids turn into table positions only after a sort, and a later AddEncoded makes them unavailable
  // until the next one.
  XlsAssert(sorted_ && id < final_index_.size(), kNotSized);
  return final_index_[id];
}

std::span<const uint32_t> SpilledStrings::FinalIndexes() const {
  XlsAssert(sorted_, kNotSized);
  return final_index_;
}

}  // namespace xls::model
