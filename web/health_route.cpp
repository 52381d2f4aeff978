/*
 * Answers a probe in two stages: the calling thread replies 503 at once when the server is
 * stopping or the pool refuses the job, and otherwise a worker runs the check and replies.
 */
#include "web/health_route.h"

#include <spdlog/spdlog.h>

#include <exception>

#include "web/responses.h"

namespace web {
namespace {

HttpResponse Unavailable() { return PlainText(HttpStatus::service_unavailable, "unavailable\n"); }

}  // namespace

HealthRoute::HealthRoute(std::function<bool()> check, WorkerPool& pool, const std::atomic<bool>& stopping)
    : check_(std::move(check)), pool_(pool), stopping_(stopping) {}

bool HealthRoute::Healthy() const {
  try {
    return !check_ || check_();
  } catch (const std::exception& error) {
    spdlog::warn("health check failed: {}", error.what());
  } catch (...) {
    spdlog::warn("health check failed: unknown exception");
  }
  return false;
}

void HealthRoute::Serve(std::shared_ptr<Responder> responder) const {
  // A stopping server tells the balancer to send no more.
  if (stopping_.load()) return Send(*responder, Unavailable());
  // The job holds a bare this, so the route must outlive queued jobs; the responder is shared and
  // copied, which keeps it usable below.
  auto job = [this, responder] {
    bool healthy = Healthy();
    // Read again because a stop may begin while the check runs.
    Send(*responder, healthy && !stopping_.load() ? PlainText(HttpStatus::ok, "ok\n") : Unavailable());
  };
  if (!pool_.TryPost(std::move(job))) Send(*responder, Unavailable());
}

}  // namespace web
