#pragma once
// The shared strings of a streamed export, for tables too large for memory:
// deduplicated as cells arrive and written as the table in memory writes
// them (same entry order, same SST and CONTINUE records, same EXTSST), while
// memory holds at most a bounded buffer of encoded strings beside a compact
// index of their hashes.
//
// Strings are stored once each, in the order they come, as [u32 id][string
// with its 2-byte length]: in a buffer of `memory_bound` bytes, then in a
// nameless file in the spill folder. A hash hit is confirmed against the
// stored bytes, read back from the buffer or the file. For the save the
// strings are put into the entry order by sorted runs of at most the bound,
// merged into one sorted file; the merge gives each id its final index.
// Below the bound nothing touches disk and the sort happens in memory.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xls/common/byte_stream.h"
#include "xls/common/spill_file.h"
#include "xls/model/string_hash_index.h"

namespace xls::model {

class SSTWriter;
struct SSTStringPosition;

class SpilledStrings {
 public:
  static constexpr size_t kMinimumBound = 4096;

  SpilledStrings(std::filesystem::path folder, size_t memory_bound);
  ~SpilledStrings();
  SpilledStrings(const SpilledStrings&) = delete;
  SpilledStrings& operator=(const SpilledStrings&) = delete;

  // The id of the string of `utf8` (8-bit when every character is below
  // 256, else 16-bit), created if needed, with one more reference.
  uint32_t AddText(std::string_view utf8);
  // The id of `encoded` (a string with its 2-byte length), created if
  // needed, with `refs` more references.
  uint32_t Add(std::span<const uint8_t> encoded, uint32_t refs);

  int32_t Count() const { return static_cast<int32_t>(count_); }
  uint64_t TotalRefs() const { return total_refs_; }
  bool Spilled() const { return store_file_ != nullptr; }

  // Exactly the bytes SaveToStream writes: SST, CONTINUE records, EXTSST.
  int64_t TotalSize();
  void SaveToStream(ByteWriter& data_stream);
  // The string's index in the SST, once sized or written.
  uint32_t FinalIndex(uint32_t id) const;
  // Every string's index by its id, once sized or written.
  std::span<const uint32_t> FinalIndexes() const;

 private:
  // A slot of 128 bytes: room for the texts of most cells (40 Chinese characters).
  struct RecentText {
    int64_t id = -1;
    uint32_t size = 0;
    char bytes[116];
  };

  // `utf8` as a string with its 2-byte length, in encode_scratch_.
  std::span<const uint8_t> Encode(std::string_view utf8);
  uint32_t AddEncoded(std::span<const uint8_t> encoded, uint32_t refs);
  int64_t FindStored(std::span<const uint8_t> encoded, uint32_t tag);
  bool StoredEquals(uint32_t offset, std::span<const uint8_t> encoded, uint32_t& id);
  uint32_t Store(std::span<const uint8_t> encoded);
  void FlushStore();
  void RebuildIndex();
  template <typename Take>
  void ForEachStored(Take take);

  void Sort();
  void SortInMemory();
  void SortExternally();
  static void SortRun(std::vector<uint8_t>& run, std::vector<uint32_t>& offsets);
  void MergeRuns(const SpillFile& runs, const std::vector<int64_t>& run_ends);
  template <typename Take>
  void ForEachSorted(Take take);
  void Run(SSTWriter& writer, std::vector<SSTStringPosition>* ext);
  void Unsort();

  std::filesystem::path folder_;
  size_t bound_;
  uint32_t count_ = 0;
  uint64_t total_refs_ = 0;

  std::vector<uint8_t> memory_;  // the stored strings not in the file yet
  int64_t memory_start_ = 0;     // store position of memory_[0]
  std::unique_ptr<SpillFile> store_file_;
  std::vector<uint8_t> scratch_;

  StringHashIndex index_;
  bool index_dropped_ = false;
  std::vector<RecentText> recent_;
  std::u16string utf16_scratch_;
  std::vector<uint8_t> encode_scratch_;

  bool sorted_ = false;
  std::vector<uint32_t> sorted_offsets_;  // in memory_: the sorted strings
  std::unique_ptr<SpillFile> sorted_file_;
  std::vector<uint32_t> final_index_;
  int64_t total_size_ = -1;
};

}  // namespace xls::model
