#include "xls/export/read_ahead_row_stream.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "xls/common/threading.h"

namespace xls::exporter {
namespace {


}  // namespace

ReadAheadRowStream::ReadAheadRowStream(GridRowStream& inner, const std::vector<int>& columns) : inner_(inner) {
  for (int column : columns) {
    if (column < 0) continue;
    if (static_cast<std::size_t>(column) >= slots_.size()) slots_.resize(static_cast<std::size_t>(column) + 1, -1);
    int& slot = slots_[static_cast<std::size_t>(column)];
    if (slot < 0) {
      slot = static_cast<int>(read_.size());
      read_.push_back(column);
    }
  }
  free_.resize(kBatches - 1);  // the consumer holds the last
  // Allocated here, by the exporting thread, not by the short-lived helper:
  // the batches are freed here too, and the helper's heap ends with it.
  const auto reserve = [this](Batch& batch) {
    batch.bytes.reserve(kBatchBytes + kBatchBytes / 4);
    batch.ends.reserve(kBatchRows * read_.size());
  };
  for (Batch& batch : free_) reserve(batch);
  reserve(current_);
  std::optional<std::jthread> helper = StartHelperThread([this] { Run(); });
  if (helper) {
    helper_ = std::move(*helper);
  } else {
    in_place_ = true;
  }
}

ReadAheadRowStream::~ReadAheadRowStream() {
  if (!helper_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  helper_.join();
}

bool ReadAheadRowStream::Fill(Batch& batch) {
  while (batch.rows < kBatchRows && batch.bytes.size() < kBatchBytes) {
    if (!inner_.Next()) return false;
    // Each text is copied before the next is asked for: a stream may build
    // two cells' texts in the same place.
    for (int column : read_) {
      batch.bytes.append(inner_.Text(column));
      batch.ends.push_back(static_cast<uint32_t>(batch.bytes.size()));
    }
    ++batch.rows;
  }
  return true;
}

void ReadAheadRowStream::Run() {
  for (bool more = true; more;) {
    Batch batch;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !free_.empty() || stopping_; });
      if (stopping_) return;
      batch = std::move(free_.back());
      free_.pop_back();
    }
    batch.Clear();
    std::exception_ptr error;
    try {
      more = Fill(batch);
    } catch (...) {
      error = std::current_exception();
      more = false;
    }
    {
      std::lock_guard lock(mutex_);
      if (batch.rows > 0) full_.push_back(std::move(batch));
      error_ = error;
      done_ = !more;
    }
    changed_.notify_all();
  }
}

bool ReadAheadRowStream::TakeBatch() {
  std::unique_lock lock(mutex_);
  free_.push_back(std::move(current_));
  changed_.notify_all();
  changed_.wait(lock, [this] { return !full_.empty() || done_; });
  if (full_.empty()) {
    if (error_) std::rethrow_exception(error_);
    return false;
  }
  current_ = std::move(full_.front());
  full_.pop_front();
  row_ = 0;
  return true;
}

bool ReadAheadRowStream::Next() {
  if (in_place_) return inner_.Next();
  if (ended_) return false;
  if (row_ + 1 < current_.rows) {
    ++row_;
    return true;
  }
  ended_ = !TakeBatch();
  return !ended_;
}

std::string_view ReadAheadRowStream::Text(int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= slots_.size() ||
      slots_[static_cast<std::size_t>(column)] < 0) {
    return kBlankCellText;
  }
  if (in_place_) return inner_.Text(column);
  const std::size_t cell = row_ * read_.size() + static_cast<std::size_t>(slots_[static_cast<std::size_t>(column)]);
  const uint32_t begin = cell == 0 ? 0 : current_.ends[cell - 1];
  // The ends were taken from `bytes` as it grew: the text lies inside it.
  return std::string_view(current_.bytes.data() + begin, current_.ends[cell] - begin);
}

}  // namespace xls::exporter
