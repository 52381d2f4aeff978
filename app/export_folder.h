#pragma once
// The folder under which this process writes its exported workbooks: one
// folder per session in it, named after the process that made it, so that a
// process starting anew can tell a leftover of a process that is gone (a
// crash leaves its workbooks behind) from the folders of a process still
// running on the same folder.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace app {

// The folder cannot be created or written; what() names it.
class ExportFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ExportFolder {
 public:
  // Creates `root` when it is missing, checks that a file can be written in
  // it and removes the leftover session folders in it. Throws
  // ExportFolderError.
  explicit ExportFolder(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  // Whether a file can be written in the folder now.
  bool Usable() const noexcept;

  // A new folder of one session's own, readable by this user only. Throws
  // std::filesystem::filesystem_error.
  std::filesystem::path NewSessionFolder() const;

  // Removes the session folders of processes that are gone, and those of an
  // earlier process with this one's number; the number of folders removed.
  std::size_t Sweep() const;

  // The folder used when none is set: "weekly-report-exports" in the
  // temporary directory.
  static std::filesystem::path DefaultRoot();

 private:
  std::filesystem::path root_;
};

}  // namespace app
