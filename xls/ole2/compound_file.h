#pragma once
// The OLE2 compound file: reads one stream of it, and writes a copy of the
// whole container with that stream replaced.
//
// Streams: the file is read from a std::istream positioned where the compound
// file begins (std::ifstream for files, std::istringstream over bytes in
// memory); the object does not own it unless it is handed over as a
// unique_ptr. The output of PrepareForWrite is a seekable std::ostream
// (std::ofstream / std::fstream opened in binary mode, or std::stringstream);
// the directory entry and the header are written in place at the end, so it
// must allow seeking back.
//
// Reading: open, SelectStream("Workbook"), then ReadMem (ByteReader).
// Writing: PrepareForWrite(out, "Workbook", {}) copies every other stream and
// storage to `out` (the mini stream and MiniFAT holding only the small
// streams that stay; freed mini sectors zeroed); the new stream is then written straight to `out` through
// WriteRaw (ByteWriter); Close() -- or the destructor, which never throws --
// appends the FAT (and DIFAT) and writes the directory entry and the header.
//
// Damaged input never loops or reads outside the file: every chain walk is
// bounded by the size of its table, and a chain that loops or leaves its table
// throws "Error reading Excel records. File invalid".

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xls/common/byte_stream.h"
#include "xls/ole2/ole2_directory.h"
#include "xls/ole2/ole2_fat.h"
#include "xls/ole2/ole2_header.h"
#include "xls/ole2/mini_stream_plan.h"
#include "xls/ole2/ole2_mini_fat.h"
#include "xls/ole2/one_dir_entry.h"
#include "xls/ole2/sector_buffer.h"

namespace xls::ole2 {

class Ole2File final : public ByteReader, public ByteWriter {
 public:
  // Opens the compound file starting at the current position of `stream`
  // (not owned; must outlive the reading). Loads the header, the FAT, the
  // MiniFAT and the root entry. A stream that is no compound file throws
  // "The file "" is invalid", or with `avoid_exceptions` sets NotXls97() and
  // puts the stream position back.
  explicit Ole2File(std::istream& stream, bool avoid_exceptions = false);
  // The same over a stream the object owns (e.g. a std::istringstream over a copy of bytes).
  explicit Ole2File(std::unique_ptr<std::istream> stream, bool avoid_exceptions = false);
  Ole2File(const Ole2File&) = delete;
  Ole2File& operator=(const Ole2File&) = delete;
  // Completes the output when prepared for writing (also while an exception
  // unwinds); errors are swallowed here -- call Close() to see them.
  ~Ole2File() override;

  bool NotXls97() const { return not_xls97_; }

  // Makes the named stream (ASCII letters compared without case) the current
  // one, read from its start. An unknown name throws "The file "" is invalid".
  void SelectStream(std::string_view stream_name);

  // ByteReader: reads `count` bytes of the selected stream. Does nothing
  // when no stream is selected; throws "End of stream reached with %d bytes
  // left to read" (nothing read) when fewer bytes remain.
  void ReadMem(void* buffer, int32_t count) override;
  // ReadMem into `buffer` (all of it) when it is not empty.
  void Read(std::span<uint8_t> buffer);
  bool NextEof(int64_t count) const override;
  bool Eof() const override;
  // Size of the selected stream (bytes written so far while writing); 0 when none.
  int64_t Length() const override;
  // Read position in the selected stream; while writing, the bytes written.
  int64_t Position() const override;
  // The name used in messages; this engine opens streams, not names, so empty.
  std::string FileName() const { return {}; }

  // Turns the object into a writer of a new compound file at the current
  // position of `out_stream`: copies every stream and storage except
  // `o_stream_name`, the directory and the MiniFAT, and leaves `out_stream`
  // where the new stream's first byte goes. Entries named in
  // `delete_storages` (exact names) are left out with their whole subtree.
  // With `new_name`, the new stream's entry is renamed to it (a workbook read
  // from a "Book" stream is written as "Workbook").
  void PrepareForWrite(std::ostream& out_stream, std::string_view o_stream_name,
                       const std::vector<std::string>& delete_storages, std::string_view new_name = {});

  // Selects the stream that holds the workbook: "Workbook", or when there is
  // none a stream named "Book" (any case), which some writers use. Returns
  // the name selected; a file with neither throws "The file "" is invalid:
  // the compound file holds no "Workbook" or "Book" stream".
  std::string SelectWorkbookStream();

  // ByteWriter: appends to the new stream. Ignored when no stream is
  // selected; throws "Invalid OLE Stream operation on stream: """ before
  // PrepareForWrite or after Close().
  void WriteRaw(const void* buffer, size_t count) override;
  void WriteMem(const void* buffer, int32_t count);

  // Completes the output (when prepared for writing and not completed yet):
  // minimum size and padding of the new stream, FAT, DIFAT, directory entry,
  // header. Leaves the output positioned at the end of the compound file.
  void Close();

  // Read-only views for tools and tests (FAT and MiniFAT only when the file
  // was opened, i.e. not NotXls97()).
  const Ole2Header& Header() const { return *header_; }
  const Ole2FAT& FAT() const { return *fat_; }
  const Ole2MiniFAT& MiniFAT() const { return *mini_fat_; }
  // The root entry (none after PrepareForWrite) and the selected stream's entry (none before SelectStream).
  const Ole2Directory* Root() const { return root_.get(); }
  const Ole2Directory* Dir() const { return dir_.get(); }
  bool PreparedForWrite() const { return prepared_for_write_; }

  // Every 128-byte slot of the directory, in directory order (for listing).
  std::vector<Ole2Directory> DirectoryEntries();

 private:
  void Open(std::istream& stream, bool avoid_exceptions);
  void LoadMiniFAT(std::istream& stream);
  // Whether some stream of the directory lives in the mini stream.
  bool HasSmallStream();
  std::unique_ptr<Ole2Directory> FindDir(std::u16string_view dir_name);
  // Calls `visit(sector_bytes)` for each directory sector in chain order.
  template <typename Visit>
  void WalkDirectory(Visit visit);
  void CopyForWrite(std::ostream& out_stream, std::string_view o_stream_name,
                    const std::vector<std::string>& delete_storages, std::string_view new_name);
  // The directory as a tree without the entries named (and their subtrees);
  // `make_black` tells whether every entry must be recoloured black.
  std::vector<OneDirEntry> TreeWithout(const std::vector<std::string>& delete_storages, bool& make_black);
  static void BlankEntry(std::span<uint8_t> dir_sector, size_t pos);
  void WriteMiniFAT(std::ostream& out, const std::vector<uint32_t>& mini_entries, Ole2FAT& new_fat);
  void CheckStreamChain();
  // Which mini sectors the copy keeps: those of the small streams that are
  // neither deleted (per `tree`, empty when nothing is) nor `target_name`.
  MiniStreamPlan PlanMiniStream(const std::vector<OneDirEntry>& tree, std::u16string_view target_name);
  void CheckSector(uint32_t sect) const;
  void ReadSector(uint32_t sect, uint8_t* out) const;
  // A sector of a stream's chain of which the stream uses `needed` bytes.
  void ReadStreamSector(uint32_t sect, uint8_t* out, uint64_t needed) const;
  void CheckNotPrepared() const;
  // How many DIFAT and FAT sectors a file of `data_sectors` sectors (all
  // but those two kinds) needs, and the sectors before the FAT.
  struct FatLayout {
    uint64_t difat_sectors = 0;
    uint64_t fat_sectors = 0;
    uint64_t sectors_before_fat = 0;
  };
  static FatLayout LayOutFat(uint64_t data_sectors, int entry_shift, uint64_t per_difat_sector);
  void Complete();
  void FlushPending();

  static constexpr size_t kPendingCapacity = 64 * 1024;

  std::unique_ptr<std::istream> owned_stream_;
  std::istream* stream_ = nullptr;      // read from; no longer used once prepared for writing
  std::ostream* out_stream_ = nullptr;  // written to after PrepareForWrite
  std::unique_ptr<uint8_t[]> pending_;  // the new stream's bytes not yet given to out_stream_
  size_t pending_size_ = 0;
  std::unique_ptr<Ole2Header> header_;
  std::unique_ptr<Ole2FAT> fat_;
  std::unique_ptr<Ole2MiniFAT> mini_fat_;
  std::unique_ptr<SectorBuffer> sector_buffer_;
  std::unique_ptr<Ole2Directory> root_;
  std::unique_ptr<Ole2Directory> dir_;
  int64_t stream_pos_ = 0;
  bool prepared_for_write_ = false;
  bool completed_ = false;
  int64_t dir_start_pos_ = -1;
  bool not_xls97_ = false;
};

// The name the rest of the engine uses for the compound file.
using CompoundFile = Ole2File;

}  // namespace xls::ole2
