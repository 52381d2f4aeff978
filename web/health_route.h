#pragma once
// GET /healthz: 200 while the process's check passes, 503 when it fails,
// throws, the pool is full or the server is stopping. It makes no session:
// a probe every few seconds must not fill the session list.
#include <atomic>
#include <functional>
#include <memory>

#include "web/http_message.h"
#include "web/worker_pool.h"

namespace web {

class HealthRoute {
 public:
  // `check` runs on a worker, so it may wait; unset, the answer is 200
  // while the server runs.
  HealthRoute(std::function<bool()> check, WorkerPool& pool, const std::atomic<bool>& stopping);

  // On an I/O thread: never blocks.
  void Serve(std::shared_ptr<Responder> responder) const;

 private:
  bool Healthy() const;

  std::function<bool()> check_;
  WorkerPool& pool_;
  const std::atomic<bool>& stopping_;
};

}  // namespace web
