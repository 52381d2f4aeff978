#include "web/drain.h"

namespace web {
namespace {

constexpr auto kDrainPoll = std::chrono::milliseconds(20);

}  // namespace

Drain::Drain(HttpListener& listener, WorkerPool& pool, std::chrono::milliseconds timeout)
    : listener_(listener), pool_(pool), timeout_(timeout), timer_(listener.io_context()) {}

void Drain::Begin() {
  deadline_ = std::chrono::steady_clock::now() + timeout_;
  Poll();
}

void Drain::Poll() {
  bool drained = pool_.pending() == 0 && listener_.in_flight() == 0;
  if (drained || std::chrono::steady_clock::now() >= deadline_) {
    listener_.Stop();
    return;
  }
  timer_.expires_after(kDrainPoll);
  timer_.async_wait([this](boost::system::error_code) { Poll(); });
}

}  // namespace web
