#pragma once
// GET /bench/bare (only when the bench routes are on): a fixed small page
// served through the worker pool, the floor of a page request's cost.
#include <memory>
#include <string>

#include "web/http_message.h"
#include "web/worker_pool.h"

namespace web {

class BenchRoute {
 public:
  BenchRoute(std::string title, WorkerPool& pool);
  void Serve(std::shared_ptr<Responder> responder) const;

 private:
  std::string title_;
  WorkerPool& pool_;
};

}  // namespace web
