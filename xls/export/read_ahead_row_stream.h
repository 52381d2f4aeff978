#pragma once
// A grid's row stream read ahead on a helper thread: while the exporting
// thread types and encodes one batch of records, the helper steps the
// database's walk over the next and copies the texts of the exported
// columns into a batch of its own. The records, their order and their
// texts are the inner stream's; only the thread that reads them differs.
//
// Batches are bounded in rows and in bytes (a record's texts always go
// whole into one), and at most kBatches are held, so memory stays small
// whatever the table holds. Without a helper (threading.h) the inner stream
// is read in place, one record at a time.
//
// Errors: a failed read ends the helper; the records read before it are
// handed out first, then the next Next() throws the error.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "xls/export/web_grid.h"

namespace xls::exporter {

class ReadAheadRowStream final : public GridRowStream {
 public:
  // Reads the texts of `columns` (grid column indexes) of each record of
  // `inner`, which must outlive this stream and is used by the helper only.
  ReadAheadRowStream(GridRowStream& inner, const std::vector<int>& columns);
  // Stops the helper (records not taken are dropped) and waits for it.
  ~ReadAheadRowStream() override;
  ReadAheadRowStream(const ReadAheadRowStream&) = delete;
  ReadAheadRowStream& operator=(const ReadAheadRowStream&) = delete;

  bool Next() override;
  // The text of one of the columns given; "&nbsp;" for any other.
  std::string_view Text(int column) override;

 private:
  static constexpr std::size_t kBatches = 3;
  static constexpr std::size_t kBatchRows = 512;
  static constexpr std::size_t kBatchBytes = 256 * 1024;

  struct Batch {
    std::string bytes;            // the texts, one after another
    std::vector<uint32_t> ends;   // end of each text in `bytes`, record by record
    std::size_t rows = 0;
    void Clear() {
      bytes.clear();
      ends.clear();
      rows = 0;
    }
  };

  // Fills `batch` from the inner stream; false once it ended.
  bool Fill(Batch& batch);
  void Run();
  // The next full batch into current_; false at the end (or throws).
  bool TakeBatch();

  GridRowStream& inner_;
  std::vector<int> slots_;  // by grid column: its place among the texts read, or -1
  std::vector<int> read_;   // the grid columns read, in the order of their texts

  // The consumer's batch and record in it.
  Batch current_;
  std::size_t row_ = 0;
  bool in_place_ = false;  // no helper: the inner stream is read as asked
  bool ended_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> full_;   // guarded by mutex_
  std::vector<Batch> free_;  // guarded by mutex_
  bool done_ = false;        // the helper read the last record (or failed)
  bool stopping_ = false;
  std::exception_ptr error_;
  std::jthread helper_;  // last: started once the members above exist
};

}  // namespace xls::exporter
