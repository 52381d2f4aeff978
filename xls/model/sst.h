#pragma once
// The shared string table: one pool of unique strings, each with a reference
// count kept by the LABELSST cells that point at it. Loaded from the SST
// record, deduplicated as cells are set, written back as SST + CONTINUE
// records and the EXTSST index.
//
// Entries live in one growable byte pool and are addressed by their pool
// offset, which never changes. Entry layout:
//   0  u32 reference count
//   4  u32 stream position of the string as last written (EXTSST)
//   8  u16 offset of the string in its SST/CONTINUE record, header counted (EXTSST)
//   10 u16 reserved
//   12 u32 index of the string in the SST as last written
//   16 the string, encoded with its 2-byte length
// The list of strings is ordered by the entry order (shorter entries first,
// equal sizes by their string bytes); a string's position is its index.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xls/biff/string_table.h"
#include "xls/common/byte_stream.h"
#include "xls/common/rich_string.h"
#include "xls/model/sst_index.h"
#include "xls/model/sst_writer.h"

namespace xls::biff {
class SSTRecord;
}

namespace xls::model {

class SpilledStrings;

class SST final : public biff::StringTable {
 public:
  static constexpr size_t kEntryHeaderSize = 16;

  SST();
  ~SST() override;
  SST(const SST&) = delete;
  SST& operator=(const SST&) = delete;

  // Empties the list; the pool keeps its bytes (entries stay addressable).
  // The spilled strings are dropped.
  void Clear();
  // Appends every string of an SST record and its CONTINUE chain, in file
  // order, with reference count 0.
  void Load(const biff::SSTRecord& record);

  // The entry of `text` with `runs`, created if needed, with one more
  // reference. Returns the entry's pool offset.
  int64_t AddString(std::string_view utf8, const RTFRunList& runs = {}) override;
  int64_t AddString(std::u16string_view text, const RTFRunList& runs = {});

  // Binary search for an entry whose string equals `encoded` (a string with
  // its 2-byte length): true and its index, or false and the insertion index.
  bool Find(std::span<const uint8_t> encoded, int32_t& index) const;
  // Orders the list by the entry order (done once after a load).
  void Sort();
  // Drops from the list every entry that no cell references any more.
  void FixRefs();

  // Writes SST, its CONTINUE records and EXTSST; stores every entry's index
  // and stream position. Asserts "Refs should be >0" for every entry.
  void SaveToStream(ByteWriter& data_stream);
  // Writes EXTSST alone, from the positions of the last SaveToStream.
  void WriteExtSST(ByteWriter& data_stream) const;
  // Exactly the bytes SaveToStream writes (same code path, counting only).
  int64_t TotalSize() const;

  // Number of strings in the list.
  int32_t Count() const override { return static_cast<int32_t>(list_.size()); }
  // Pool offset of the entry at list position `index` (list order as it
  // stands: file order after Load, entry order after Sort).
  int64_t EntryAt(int32_t index) const override;
  // The raw entry bytes at pool offset `entry`, header included.
  std::span<const uint8_t> GetEntry(int64_t entry) const;
  uint32_t RefCount(int64_t entry) const;
  void AddRef(int64_t entry) override;
  // One reference less (never below 0); nothing once the count has stopped.
  void ReleaseRef(int64_t entry) override;
  // For the workbook's tear-down: references are no longer counted, so that
  // freeing text cells leaves the table untouched (and free of races when
  // sheets are freed on several threads). There is no way back.
  void StopCountingRefs() { counts_refs_ = false; }
  bool CountsRefs() const { return counts_refs_; }
  // Index of the entry in the SST as last written.
  uint32_t EntryIndex(int64_t entry) const override;
  // The entry's text, UTF-8 and UTF-16, and with its runs.
  std::string EntryText(int64_t entry) const override;
  std::u16string EntryWideText(int64_t entry) const;
  RichString EntryRichString(int64_t entry) const override;

  // The strings of streamed cells: kept apart in a table that holds at most
  // `memory_bound` bytes of them in memory, past that in a file in
  // `spill_folder` (made on the first call, later calls keep the first
  // settings). From then on the save writes both tables as one, the same
  // bytes as if every string were in this one; the strings of this table
  // join the other at the first save, and may change no more after it.
  void SpillStrings(const std::filesystem::path& spill_folder, size_t memory_bound);
  // The id of a streamed cell's text, with one more reference.
  uint32_t AddStreamedText(std::string_view utf8);
  // A streamed text's index in the SST, once sized or written.
  uint32_t StreamedIndex(uint32_t id) const;
  // Every streamed text's index by its id, once sized or written (for a
  // pass over many cells; valid until strings are added).
  std::span<const uint32_t> StreamedIndexes() const;

 private:

  size_t StringSize(int64_t entry) const;
  std::span<const uint8_t> StringBytes(int64_t entry) const;
  bool EntryLess(int64_t a, int64_t b) const;
  void EnsureSorted() const;
  int64_t AppendEntry(std::span<const uint8_t> encoded);
  int64_t AddUtf8(std::string_view utf8, const RTFRunList& runs);
  // Appends a candidate entry of `length` characters (`write_chars` fills
  // them in) and keeps it unless an equal string exists.
  template <typename WriteChars>
  int64_t AddChars(size_t length, bool wide, const RTFRunList& runs, WriteChars write_chars);
  int64_t AddEncoded(size_t candidate_start);
  void IndexEntry(int64_t entry);
  void RebuildIndex();
  void ListChanged() { total_size_ = -1; }
  uint64_t TotalRefs() const;
  void Run(SSTWriter& writer, bool keep_positions);
  SpilledStrings& MergeIntoSpilled() const;
  void SaveWithSpilled(ByteWriter& data_stream);

  std::vector<uint8_t> pool_;
  mutable std::vector<int64_t> list_;
  mutable bool needs_sort_ = false;
  SSTIndex index_;
  std::u16string utf16_scratch_;  // AddString's conversion buffer

  // Short texts added lately, one per slot by a hash of their UTF-8 bytes.
  // The texts of a table repeat (names, categories, projects); a repeat
  // found here skips the UTF-16 conversion, the encoding and the index.
  // Emptied whenever entries may leave the list.
  static constexpr size_t kRecentTextMax = 52;  // a slot is 64 bytes
  static constexpr size_t kRecentSlots = 4096;
  struct RecentText {
    int64_t entry = -1;
    uint32_t size = 0;
    char bytes[kRecentTextMax];
  };
  std::vector<RecentText> recent_;  // kRecentSlots once a text is added
  void ForgetRecentTexts() { recent_.clear(); }
  // TotalSize as last counted; -1 once the list has changed since.
  mutable int64_t total_size_ = -1;
  bool counts_refs_ = true;

  std::unique_ptr<SpilledStrings> spilled_;
  // This table's entries and their ids in the spilled one, once merged.
  mutable std::vector<std::pair<int64_t, uint32_t>> merged_;
  mutable bool is_merged_ = false;
};

}  // namespace xls::model
