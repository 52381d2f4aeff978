#pragma once
// When the background checkpoints of a server's SQLite database run (see
// sqlite_checkpointer.h).
#include <chrono>
#include <cstdint>

namespace db {

struct CheckpointBounds {
  // A passive checkpoint once the WAL holds this many pages (SQLite's own
  // automatic bound).
  int passive_pages = 1000;
  // And this long after a write, whatever the WAL's length.
  std::chrono::milliseconds after_writes{1000};
  // The WAL file truncated once it is longer than this; past twice this,
  // should the thread not keep up, a commit copies the WAL itself.
  std::uintmax_t truncate_bytes = std::uintmax_t{64} << 20;
};

}  // namespace db
