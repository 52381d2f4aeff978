#include "xls/facade/cell_store_queue.h"

#include <utility>

#include "xls/facade/xls_document.h"

namespace xls::facade {

namespace {

// Large enough that hand-overs cost nothing next to the stores, small enough
// (some 60 KB) that a batch is still in the cache when the worker reads it.
constexpr size_t kBatchSize = 1024;

}  // namespace

CellStoreQueue::CellStoreQueue(XlsDocument& document) : document_(document) {
  filling_.reserve(kBatchSize);
  worker_ = std::thread([this] { Run(); });
}

CellStoreQueue::~CellStoreQueue() {
  if (worker_.joinable()) Stop(/*drop_pending=*/true);
}

void CellStoreQueue::SetCellValue(int row, int col, const Variant& value) {
  Push(Store::Kind::kValue, row, col, CellValue{value, -1, false});
}

void CellStoreQueue::SetCellValueX(int row, int col, const CellValue& value) {
  Push(Store::Kind::kValue, row, col, CellValue(value));
}

void CellStoreQueue::TakeCellValueX(int row, int col, CellValue&& value) {
  Push(Store::Kind::kValue, row, col, std::move(value));
}

void CellStoreQueue::SetCellFormat(int row, int col, int xf) {
  Push(Store::Kind::kFormat, row, col, CellValue{Variant(), xf, false});
}

int CellStoreQueue::GetCellFormat(int row, int col) {
  WaitForStores();
  return document_.GetCellFormat(row, col);
}

CellFormat CellStoreQueue::GetFormatList(int index) { return document_.GetFormatList(index); }

int CellStoreQueue::AddFormat(const CellFormat& format) { return document_.AddFormat(format); }

void CellStoreQueue::Finish() {
  if (!finished_) {
    finished_ = true;
    if (!filling_.empty()) {
      try {
        HandOver();
      } catch (...) {
        // The worker failed; its error is rethrown below.
      }
    }
    Stop(/*drop_pending=*/false);
  }
  RethrowStoreError();
}

void CellStoreQueue::Push(Store::Kind kind, int row, int col, CellValue&& value) {
  if (finished_) {
    // The worker has ended: store in place.
    Store store{kind, row, col, std::move(value)};
    Carry(store);
    return;
  }
  filling_.emplace_back(kind, row, col, std::move(value));
  if (filling_.size() >= kBatchSize) HandOver();
}

void CellStoreQueue::HandOver() {
  bool failed = false;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !handed_full_ || error_; });
    failed = error_ != nullptr;
    if (!failed) {
      handed_.swap(filling_);
      handed_full_ = true;
    }
  }
  if (failed) {
    Stop(/*drop_pending=*/true);
    RethrowStoreError();
  }
  changed_.notify_all();
  filling_.clear();
}

void CellStoreQueue::WaitForStores() {
  if (finished_) return;
  if (!filling_.empty()) HandOver();
  bool failed = false;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (!handed_full_ && !storing_) || error_; });
    failed = error_ != nullptr;
  }
  if (failed) {
    Stop(/*drop_pending=*/true);
    RethrowStoreError();
  }
}

void CellStoreQueue::Stop(bool drop_pending) {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    drop_pending_ = drop_pending;
  }
  changed_.notify_all();
  worker_.join();
}

void CellStoreQueue::RethrowStoreError() {
  std::exception_ptr error;
  {
    std::lock_guard lock(mutex_);
    error = error_;
  }
  if (error) std::rethrow_exception(error);
}

void CellStoreQueue::Run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return handed_full_ || stopping_; });
      if (!handed_full_ || drop_pending_) return;
      working_.swap(handed_);
      handed_full_ = false;
      storing_ = true;
    }
    changed_.notify_all();
    std::exception_ptr error;
    try {
      for (Store& store : working_) Carry(store);
    } catch (...) {
      error = std::current_exception();
    }
    working_.clear();
    {
      std::lock_guard lock(mutex_);
      storing_ = false;
      error_ = error;
    }
    changed_.notify_all();
    if (error) return;
  }
}

void CellStoreQueue::Carry(Store& store) {
  if (store.kind == Store::Kind::kFormat) {
    document_.SetCellFormat(store.row, store.col, store.value.xf);
  } else {
    document_.SetCellValueX(store.row, store.col, store.value);
  }
}

}  // namespace xls::facade
