/*
 * Keeps overflow bytes in an unlinked temporary file, which lives only as long as its descriptor
 * is open. Writes go to the tracked end and reads name their own position, so neither depends on a
 * shared file offset.
 */
#include "xls/common/spill_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls {

int MakeNamelessFile(const std::filesystem::path& folder) {
  const std::filesystem::path where = folder.empty() ? std::filesystem::temp_directory_path() : folder;
  // mkstemp replaces the X's in this buffer, so it must be writable, and unlink then needs the
  // changed name.
  std::string pattern = (where / "spill-XXXXXX").string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw XlsError(messages::Format(messages::kCantCreateFile, {where.string(), std::strerror(errno)}));
  ::unlink(pattern.c_str());
  return fd;
}

SpillFile::SpillFile(const std::filesystem::path& folder)
    : folder_(folder.empty() ? std::filesystem::temp_directory_path() : folder), fd_(MakeNamelessFile(folder_)) {}

SpillFile::~SpillFile() {
  if (fd_ >= 0) ::close(fd_);
}

void SpillFile::Fail() const {
  throw XlsError(messages::Format(messages::kCantCreateFile, {folder_.string(), std::strerror(errno)}));
}

void SpillFile::Append(const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    // A write may take fewer bytes than asked; the loop goes on from size_, which counts only
    // bytes really written.
    const ssize_t n = ::pwrite(fd_, p, count, size_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail();
    p += n;
    count -= static_cast<size_t>(n);
    size_ += n;
  }
}

size_t SpillFile::ReadAt(int64_t position, void* bytes, size_t count) const {
  auto* p = static_cast<uint8_t*>(bytes);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, p + done, count - done, position + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail();
    // End of file: the caller sees a short count, not an error.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace xls
