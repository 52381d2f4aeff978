/*
 * Manages the root directory under which exports get private session folders, and clears away
 * folders left by processes that have ended. The constructor creates the root, proves it writable
 * with a probe file and then sweeps it. Folder names carry the process id and mark, and Sweep
 * decides from the name alone whether an owner can still be alive, so NewSessionFolder and
 * FolderProcess have to agree on the format.
 */
#include "app/export_folder.h"

#include <signal.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>

namespace app {
namespace {

namespace fs = std::filesystem;

// A session folder is "p<process id>-<process mark>-<random>": the mark is
// drawn once per process, so a later process that got the same id is told
// apart from the one that made the folder.
constexpr std::string_view kPrefix = "p";

std::string RandomHex(std::size_t digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Each thread has its own generator, so no lock is needed; the mask 15 keeps four bits, one hex
  // digit.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::string text;
  for (std::size_t i = 0; i < digits; ++i) text += kHex[generator() & 15];
  return text;
}

const std::string& ProcessMark() {
  static const std::string mark = RandomHex(12);
  return mark;
}

std::string ProcessPart() { return std::string(kPrefix) + std::to_string(::getpid()) + "-" + ProcessMark() + "-"; }

// The process id a session folder's name carries; none for another name.
std::optional<long> FolderProcess(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  long pid = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
  // "p4711-ab" gives 4711, while "photos" and "p4711" give none. Ids of zero or below are refused
  // because kill would take them as process groups.
  if (ec != std::errc() || end == name.data() || end == name.data() + name.size() || *end != '-' || pid <= 0) {
    return std::nullopt;
  }
  return pid;
}

// Signal 0 delivers nothing and only tests for the process. EPERM means that it exists but belongs
// to another user, so it counts as alive.
bool ProcessAlive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

bool Leftover(const std::string& name) {
  std::optional<long> pid = FolderProcess(name);
  if (!pid) return false;
  // A folder with this process's id but another mark comes from an ended process whose id was
  // reused; asking ProcessAlive would find this process and keep the folder forever.
  if (*pid == ::getpid()) return name.rfind(ProcessPart(), 0) != 0;
  return !ProcessAlive(*pid);
}

}  // namespace

ExportFolder::ExportFolder(fs::path root) : root_(std::move(root)) {
  std::error_code error;
  fs::create_directories(root_, error);
  if (error) throw ExportFolderError("the export folder " + root_.string() + " cannot be created: " + error.message());
  if (!Usable()) throw ExportFolderError("the export folder " + root_.string() + " cannot be written");
  if (std::size_t removed = Sweep(); removed > 0) {
    spdlog::info("removed {} leftover export folder(s) in {}", removed, root_.string());
  }
}

bool ExportFolder::Usable() const noexcept {
  try {
    const fs::path probe = root_ / (".probe-" + ProcessPart() + RandomHex(8));
    bool written = false;
    {
      std::ofstream out(probe, std::ios::binary);
      // The flush pushes the byte out of the stream's buffer, so a write error shows here and not
      // unnoticed in the destructor.
      written = static_cast<bool>(out << 'x') && static_cast<bool>(out.flush());
    }
    std::error_code ignored;
    fs::remove(probe, ignored);
    return written;
  } catch (...) {
    return false;
  }
}

fs::path ExportFolder::NewSessionFolder() const {
  fs::path folder = root_ / (ProcessPart() + RandomHex(16));
  fs::create_directory(folder);
  // Exports hold the whole table: other users of the machine keep out.
  fs::permissions(folder, fs::perms::owner_all);
  return folder;
}

std::size_t ExportFolder::Sweep() const {
  std::size_t removed = 0;
  std::error_code error;
  // If the root cannot be opened, the error code makes this an empty range and the sweep returns 0
  // instead of throwing.
  for (const fs::directory_entry& entry : fs::directory_iterator(root_, error)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory(error) || !Leftover(name)) continue;
    // A folder that cannot be removed is logged and not counted, and the sweep goes on with the
    // rest.
    std::error_code failed;
    fs::remove_all(entry.path(), failed);
    if (failed) {
      spdlog::warn("the leftover export folder {} could not be removed: {}", entry.path().string(), failed.message());
    } else {
      ++removed;
    }
  }
  return removed;
}

fs::path ExportFolder::DefaultRoot() { return fs::temp_directory_path() / "weekly-report-exports"; }

}  // namespace app
