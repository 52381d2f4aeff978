#pragma once
// Checkpoints of a server's SQLite database in WAL mode, on a thread and a
// connection of their own. SQLite's automatic checkpoint runs inside the
// connection that commits once the WAL passes its bound, so the request
// behind that commit would wait while the WAL is copied into the database.
// The pooled connections instead only tell this thread how long the WAL is
// after each commit; it copies (PASSIVE: writers and readers go on) when the
// WAL passes a bound or a while after any write, and truncates the WAL
// (when no reader or writer is in the way at that moment) only when it has
// grown far past that: under a stream of writes a passive copy may never
// find the WAL wholly copied, and only then does SQLite start it afresh.
// Should even that lose to writes without a pause, a commit far past the
// bound copies the WAL as SQLite itself would (counted and logged).
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "db/database_statistics.h"
#include "db/sqlite_checkpoint_bounds.h"

struct sqlite3;

namespace db {

class SqliteCheckpointer {
 public:
  // Opens its own read-write connection to `path` (a database in WAL mode)
  // and starts the thread. Throws SqliteReadError when SQLite cannot open it.
  SqliteCheckpointer(const std::string& path, const CheckpointBounds& bounds, DatabaseStatistics& statistics);
  // Stops the thread (after the checkpoint it may be running) and closes
  // its connection.
  ~SqliteCheckpointer();
  SqliteCheckpointer(const SqliteCheckpointer&) = delete;
  SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

  // Turns off `connection`'s automatic checkpoint; its commits wake this
  // thread instead. `connection` is on the same file and commits nothing
  // more once this object is gone (closing it commits nothing).
  void Take(sqlite3* connection);

 private:
  static int AfterCommit(void* self, sqlite3* connection, const char* name, int pages);
  // Whether the committing connection must checkpoint itself.
  bool NoteCommit(int pages);
  void CheckpointHere(sqlite3* connection, int pages);
  void Run();
  // Whether the thread should checkpoint now; waits until it should or is stopped.
  bool WaitForWork(std::unique_lock<std::mutex>& lock);
  void Checkpoint();
  bool WalPastTruncateBound() const;
  void StartWalAfresh();

  CheckpointBounds bounds_;
  DatabaseStatistics& statistics_;
  std::filesystem::path wal_path_;
  sqlite3* connection_ = nullptr;  // the thread's alone
  int committer_pages_ = INT_MAX;   // twice truncate_bytes, in pages

  std::mutex mutex_;  // held only to read or change the fields below, never across a checkpoint
  std::condition_variable wake_;
  int copied_pages_ = 0;   // of the WAL, by the last checkpoint
  int pending_pages_ = 0;  // in the WAL past those, at the last commit
  bool written_ = false;   // commits since the last checkpoint
  bool stopping_ = false;

  std::thread thread_;
};

}  // namespace db
