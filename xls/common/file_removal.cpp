#include "xls/common/file_removal.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "xls/common/threading.h"

namespace xls {

FileRemoval::FileRemoval(const std::filesystem::path& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return;
  // A reference that opens nothing (no device is opened, no link followed):
  // while it is held, removing the name does not free the file's contents.
  const int reference = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  std::filesystem::remove(path, ignored);
  if (reference < 0) return;
  release_ = StartHelperThread([reference] { ::close(reference); });
  if (!release_) ::close(reference);
}

FileRemoval::~FileRemoval() {
  if (release_) release_->join();
}

}  // namespace xls
