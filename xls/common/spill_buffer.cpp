#include "xls/common/spill_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "xls/common/messages.h"
#include "xls/common/spill_file.h"
#include "xls/common/threading.h"
#include "xls/common/xls_error.h"

namespace xls {
namespace {
constexpr size_t kMinimumBound = 4096;
// A read-back piece: small enough to stay in the processor's cache and to
// need few fresh pages, large enough for few system calls.
constexpr size_t kReadBackPiece = 256 * 1024;
}  // namespace

SpillBuffer::SpillBuffer(std::filesystem::path folder, size_t memory_bound)
    : folder_(folder.empty() ? std::filesystem::temp_directory_path() : std::move(folder)),
      memory_bound_(std::max(memory_bound, kMinimumBound)),
      fill_bound_(memory_bound_) {}

SpillBuffer::~SpillBuffer() {
  if (writer_) writer_->join();
  if (file_ != nullptr) std::fclose(file_);
}

void SpillBuffer::Fail() const {
  throw XlsError(messages::Format(messages::kCantCreateFile, {folder_.string(), std::strerror(errno)}));
}

void SpillBuffer::WriteRaw(const void* buffer, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_ += static_cast<int64_t>(count);
  while (count > 0) {
    if (memory_.size() >= fill_bound_) Spill();
    const size_t take = std::min(count, fill_bound_ - memory_.size());
    memory_.insert(memory_.end(), bytes, bytes + take);
    bytes += take;
    count -= take;
  }
}

void SpillBuffer::OpenFile() {
  const int fd = MakeNamelessFile(folder_);
  file_ = ::fdopen(fd, "w+b");
  if (file_ == nullptr) {
    ::close(fd);
    Fail();
  }
}

void SpillBuffer::WriteOut() {
  if (std::fwrite(writing_.data(), 1, writing_.size(), file_) != writing_.size()) write_error_ = errno ? errno : EIO;
  writing_.clear();
}

void SpillBuffer::WaitForWrite() {
  if (writer_) {
    writer_->join();
    writer_.reset();
  }
  if (write_error_ != 0) {
    errno = write_error_;
    Fail();
  }
}

void SpillBuffer::Spill() {
  const bool first = file_ == nullptr;
  if (first) OpenFile();
  WaitForWrite();
  if (memory_.empty()) return;
  writing_.swap(memory_);
  memory_.clear();
  if (first) {
    // The first spill, a whole bound, is written in place; from then on two
    // halves take turns, one filled while a helper writes the other, so
    // memory never holds more than the bound.
    WriteOut();
    WaitForWrite();
    std::vector<uint8_t>().swap(writing_);
    fill_bound_ = std::max<size_t>(memory_bound_ / 2, 1);
    memory_.reserve(fill_bound_);
    return;
  }
  // Filled to its bound again and again: grown at once, not by doublings.
  memory_.reserve(fill_bound_);
  writer_ = StartHelperThread([this] { WriteOut(); });
  if (!writer_) {
    WriteOut();
    WaitForWrite();
  }
}

void SpillBuffer::ReleaseMemory() {
  if (file_ == nullptr) return;
  Spill();
  WaitForWrite();
  std::vector<uint8_t>().swap(memory_);
  std::vector<uint8_t>().swap(writing_);
}

void SpillBuffer::ReadBack(const std::function<void(std::span<uint8_t>)>& take) {
  if (file_ != nullptr) {
    WaitForWrite();
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) Fail();
    std::vector<uint8_t>().swap(writing_);
    std::vector<uint8_t> piece(std::min(memory_bound_, kReadBackPiece));
    const int64_t spilled = size_ - static_cast<int64_t>(memory_.size());
    for (int64_t done = 0; done < spilled;) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(spilled - done, static_cast<int64_t>(piece.size())));
      if (std::fread(piece.data(), 1, want, file_) != want) Fail();
      take(std::span<uint8_t>(piece.data(), want));
      done += static_cast<int64_t>(want);
    }
    // A later write goes after what is in the file.
    if (std::fseek(file_, 0, SEEK_END) != 0) Fail();
  }
  if (!memory_.empty()) take(std::span<uint8_t>(memory_.data(), memory_.size()));
}

}  // namespace xls
