#pragma once
// The end of a stop: with no new connections taken, waits until every
// request under way has its answer written in full (a long download is not
// cut) or the drain time-out has passed, then ends the listener.
#include <chrono>

#include <boost/asio/steady_timer.hpp>

#include "web/http_listener.h"
#include "web/worker_pool.h"

namespace web {

class Drain {
 public:
  Drain(HttpListener& listener, WorkerPool& pool, std::chrono::milliseconds timeout);

  // On an I/O thread, once the listener has stopped accepting.
  void Begin();

 private:
  void Poll();

  HttpListener& listener_;
  WorkerPool& pool_;
  std::chrono::milliseconds timeout_;
  boost::asio::steady_timer timer_;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace web
