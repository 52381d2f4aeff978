#pragma once
// Work items carried out in the order given, on a helper thread, while the
// calling thread produces the next ones (threading.h has the rules). Items
// are handed over in batches; the calling thread fills one batch while the
// helper carries out the previous one, so at most two batches are held.
//
// Without a helper (none can be had) every item is carried out in place as
// it is pushed: the same items in the same order.
//
// Errors: an item whose carrying fails stops the helper; the calling thread
// gets the error at its next hand-over, at WaitForItems or at Finish. Finish
// carries out what is pushed and rethrows the first error, so after an error
// of its own the caller can call Finish to learn whether an earlier item
// failed first.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "xls/common/threading.h"

namespace xls {

// `Carry` is called as carry(Item&), on one thread at a time.
template <typename Item, typename Carry>
class BatchWorker {
 public:
  BatchWorker(Carry carry, size_t batch_size) : carry_(std::move(carry)), batch_size_(batch_size) {
    filling_.reserve(batch_size_);
    std::optional<std::jthread> helper = StartHelperThread([this] { Run(); });
    if (helper) {
      helper_ = std::move(*helper);
    } else {
      finished_ = true;  // no helper: items are carried out in place
    }
  }
  // Drops what is not carried out yet (the caller failed) and ends the helper.
  ~BatchWorker() {
    if (helper_.joinable()) Stop(/*drop_pending=*/true);
  }
  BatchWorker(const BatchWorker&) = delete;
  BatchWorker& operator=(const BatchWorker&) = delete;

  // Whether items go to a helper thread (false once finished).
  bool on_helper() const { return !finished_; }

  template <typename... Args>
  void Emplace(Args&&... args) {
    if (finished_) {
      Item item{std::forward<Args>(args)...};
      carry_(item);
      return;
    }
    // Braces, not emplace_back: clang 14 has no parenthesised aggregate init.
    filling_.push_back(Item{std::forward<Args>(args)...});
    if (filling_.size() >= batch_size_) HandOver();
  }

  // Waits until every item pushed so far is carried out.
  void WaitForItems() {
    if (finished_) return;
    if (!filling_.empty()) HandOver();
    bool failed = false;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return (!handed_full_ && !carrying_) || error_; });
      failed = error_ != nullptr;
    }
    if (failed) {
      Stop(/*drop_pending=*/true);
      RethrowError();
    }
  }

  // Carries out what is pushed, ends the helper and rethrows the first
  // error, if any. Later calls rethrow the same error or do nothing; later
  // items are carried out in place.
  void Finish() {
    if (!finished_) {
      finished_ = true;
      if (!filling_.empty()) {
        try {
          HandOver();
        } catch (...) {
          // The helper failed; its error is rethrown below.
        }
      }
      Stop(/*drop_pending=*/false);
    }
    RethrowError();
  }

 private:
  // Gives the filled batch to the helper, waiting while it still holds the
  // previous one.
  void HandOver() {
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
      RethrowError();
    }
    changed_.notify_all();
    filling_.clear();
  }

  void Stop(bool drop_pending) {
    if (!helper_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      drop_pending_ = drop_pending;
    }
    changed_.notify_all();
    helper_.join();
  }

  void RethrowError() {
    std::exception_ptr error;
    {
      std::lock_guard lock(mutex_);
      error = error_;
    }
    if (error) std::rethrow_exception(error);
  }

  // The helper's loop.
  void Run() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return handed_full_ || stopping_; });
        if (!handed_full_ || drop_pending_) return;
        working_.swap(handed_);
        handed_full_ = false;
        carrying_ = true;
      }
      changed_.notify_all();
      std::exception_ptr error;
      try {
        for (Item& item : working_) carry_(item);
      } catch (...) {
        error = std::current_exception();
      }
      working_.clear();
      {
        std::lock_guard lock(mutex_);
        carrying_ = false;
        error_ = error;
      }
      changed_.notify_all();
      if (error) return;
    }
  }

  Carry carry_;
  const size_t batch_size_;
  std::vector<Item> filling_;  // calling thread only
  std::vector<Item> working_;  // helper only

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Item> handed_;  // guarded by mutex_
  bool handed_full_ = false;
  bool carrying_ = false;
  bool stopping_ = false;
  bool drop_pending_ = false;
  std::exception_ptr error_;

  bool finished_ = false;  // calling thread only
  std::jthread helper_;
};

}  // namespace xls
