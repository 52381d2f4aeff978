#pragma once
// A nameless file in a given folder for bytes that do not fit the memory an
// export may use: appended to, read back at any position. It is unlinked the
// moment it is made, so nothing of it is left behind, whatever becomes of
// the process.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace xls {

// Opens a new file in `folder` (empty: the system's temporary folder) and
// unlinks it at once; returns its descriptor. Fails with "Can't create file
// \"%s\": %s" (the folder and the system's reason).
int MakeNamelessFile(const std::filesystem::path& folder);

class SpillFile {
 public:
  // Makes the file; fails with "Can't create file \"%s\": %s" (the folder and
  // the system's reason). `folder` empty: the system's temporary folder.
  explicit SpillFile(const std::filesystem::path& folder);
  ~SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  void Append(const void* bytes, size_t count);
  // Up to `count` bytes at `position`; fewer only at the end of the file.
  size_t ReadAt(int64_t position, void* bytes, size_t count) const;
  int64_t Size() const { return size_; }

 private:
  [[noreturn]] void Fail() const;

  std::filesystem::path folder_;
  int fd_ = -1;
  int64_t size_ = 0;
};

}  // namespace xls
