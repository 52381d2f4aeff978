#pragma once
// Removes a file's name at once and frees what it held on a helper thread
// (threading.h). The system drops a large file's cached pages when its last
// reference goes, which takes milliseconds the caller can spend writing the
// file that replaces it. The helper is joined when this is destroyed.

#include <filesystem>
#include <optional>
#include <thread>

namespace xls {

class FileRemoval {
 public:
  // Removes `path` as std::filesystem::remove does, errors ignored; a folder
  // is left alone.
  explicit FileRemoval(const std::filesystem::path& path);
  ~FileRemoval();
  FileRemoval(const FileRemoval&) = delete;
  FileRemoval& operator=(const FileRemoval&) = delete;

 private:
  std::optional<std::jthread> release_;
};

}  // namespace xls
