#include "web/worker_pool.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <exception>

namespace web {

WorkerPool::WorkerPool(std::size_t threads, std::size_t max_jobs)
    : max_jobs_(max_jobs == 0 ? 1 : max_jobs), pool_(threads == 0 ? 1 : threads) {}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Stop() {
  pool_.stop();
  pool_.join();
}

bool WorkerPool::Reserve() {
  std::size_t now = pending_.load();
  do {
    if (now >= max_jobs_) return false;
  } while (!pending_.compare_exchange_weak(now, now + 1));
  return true;
}

std::function<void()> WorkerPool::Counted(std::function<void()> job) {
  // A job's place is given back as soon as it has run, or when the job
  // object goes unrun (a pool stopped with jobs waiting), never twice.
  struct Place {
    std::atomic<std::size_t>* pending;
    std::atomic<bool> released{false};
    void Release() {
      if (!released.exchange(true)) pending->fetch_sub(1);
    }
    ~Place() { Release(); }
  };
  auto place = std::make_shared<Place>();
  place->pending = &pending_;
  return [this, job = std::move(job), place] {
    running_.fetch_add(1, std::memory_order_relaxed);
    try {
      job();
    } catch (const std::exception& error) {
      // Jobs answer their own failures; this is the last guard of the thread.
      spdlog::error("a worker job failed: {}", error.what());
    } catch (...) {
      spdlog::error("a worker job failed");
    }
    running_.fetch_sub(1, std::memory_order_relaxed);
    place->Release();
  };
}

bool WorkerPool::TryPost(std::function<void()> job) {
  if (!Reserve()) return false;
  boost::asio::post(pool_, Counted(std::move(job)));
  return true;
}

bool WorkerPool::TryPost(Serial& serial, std::function<void()> job) {
  if (!Reserve()) return false;
  boost::asio::post(serial, Counted(std::move(job)));
  return true;
}

WorkerPool::Serial WorkerPool::NewSerial() { return boost::asio::make_strand(pool_.get_executor()); }

}  // namespace web
