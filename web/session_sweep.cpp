/*
 * Runs a self-renewing timer: each expiry offers one sweep of the session list to the worker pool
 * and arms the timer again, until a cancelled wait breaks the chain.
 */
#include "web/session_sweep.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

namespace web {

SessionSweep::SessionSweep(boost::asio::io_context& io, SessionList& sessions, WorkerPool& pool)
    : sessions_(sessions), pool_(pool), timer_(io) {}

void SessionSweep::Start() {
  // A 20-minute time-out would give 10 minutes and is cut to 60 seconds.
  auto interval = std::clamp<std::chrono::milliseconds>(sessions_.timeout() / 2, std::chrono::seconds(1),
                                                        std::chrono::seconds(60));
  timer_.expires_after(interval);
  timer_.async_wait([this](boost::system::error_code ec) {
    if (ec) return;
    // A full pool skips a round.
    pool_.TryPost([this] {
      std::size_t removed = sessions_.Sweep();
      if (removed > 0) spdlog::info("{} idle session(s) ended", removed);
    });
    Start();
  });
}

void SessionSweep::Cancel() { timer_.cancel(); }

}  // namespace web
