#pragma once
// Ends idle sessions now and then: a timer on the I/O threads that posts
// each sweep to the worker pool, since ended sessions destroy their pages
// and data.
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "web/session_list.h"
#include "web/worker_pool.h"

namespace web {

class SessionSweep {
 public:
  SessionSweep(boost::asio::io_context& io, SessionList& sessions, WorkerPool& pool);

  // Every half idle time-out, between one second and a minute.
  void Start();
  // On an I/O thread.
  void Cancel();

 private:
  SessionList& sessions_;
  WorkerPool& pool_;
  boost::asio::steady_timer timer_;
};

}  // namespace web
