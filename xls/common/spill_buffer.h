#pragma once
// Bytes written once and read back once, in order: held in memory up to a
// bound, past it in a file of their own in a given folder. The file has no
// name from the moment it is made (it is unlinked at once), so nothing of it
// is left behind, whatever becomes of the process.
//
// Once spilled, memory is two halves of the bound: one is written to the
// file on a helper thread (threading.h) while the caller fills the other. A
// failed write of the helper fails the next spill, ReleaseMemory or ReadBack.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "xls/common/byte_stream.h"

namespace xls {

class SpillBuffer final : public ByteWriter {
 public:
  // `memory_bound`: bytes held in memory before the first spill (at least
  // 4 KiB). `folder`: where the file goes; empty means the
  // system's temporary folder.
  SpillBuffer(std::filesystem::path folder, size_t memory_bound);
  ~SpillBuffer() override;
  SpillBuffer(const SpillBuffer&) = delete;
  SpillBuffer& operator=(const SpillBuffer&) = delete;

  // A file that cannot be made or written fails with "Can't create file
  // \"%s\": %s" (the folder and the system's reason).
  void WriteRaw(const void* buffer, size_t count) override;
  int64_t Position() const override { return size_; }
  bool Spilled() const { return file_ != nullptr; }
  // Once spilled, moves what memory holds to the file too and frees it.
  void ReleaseMemory();

  // Hands every byte written, in order, to `take`, in pieces of at most the
  // memory bound; the bytes may be changed in place. Read-back errors fail
  // like writes. The file is read in small pieces: a few pages of memory,
  // warm in the cache while `take` copies them on.
  void ReadBack(const std::function<void(std::span<uint8_t>)>& take);

 private:
  void Spill();
  void OpenFile();
  // Writes writing_ to the file (on the helper, or in place without one).
  void WriteOut();
  // Waits for the write under way; fails as the write failed.
  void WaitForWrite();
  [[noreturn]] void Fail() const;

  std::filesystem::path folder_;
  std::vector<uint8_t> memory_;  // the bytes not spilled yet
  size_t memory_bound_;
  size_t fill_bound_;  // memory_ is spilled when this full: the bound, then half of it
  std::FILE* file_ = nullptr;
  int64_t size_ = 0;
  std::vector<uint8_t> writing_;  // the spill being written; the writer's until it is joined
  int write_error_ = 0;           // errno of a failed write; the writer's until it is joined
  std::optional<std::jthread> writer_;
};

}  // namespace xls
