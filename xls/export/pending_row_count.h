#pragma once
// The grid's record count, taken on a helper thread (threading.h) while the
// export writes its first rows, when the grid can count beside its row
// stream; else at once, on the calling thread. Counting a large table takes
// milliseconds that the first rows need not wait for: only the progress
// events and the sheets past the first want the number before then.

#include <exception>
#include <optional>
#include <thread>

namespace xls::exporter {

class WebGrid;

class PendingRowCount {
 public:
  // `alongside`: count on a helper when one can be had.
  PendingRowCount(WebGrid& grid, bool alongside);
  // Waits for a count under way; its error, if any, is dropped.
  ~PendingRowCount();
  PendingRowCount(const PendingRowCount&) = delete;
  PendingRowCount& operator=(const PendingRowCount&) = delete;

  // Whether the number is there without waiting.
  bool Known() const { return count_.has_value(); }
  // The number, waiting for the helper's count; its error is thrown here.
  int Get();

 private:
  std::optional<int> count_;
  int counted_ = 0;           // the helper's result; the helper's until it is joined
  std::exception_ptr error_;  // the helper's error; likewise
  std::optional<std::jthread> helper_;
};

}  // namespace xls::exporter
