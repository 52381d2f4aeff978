/*
 * Builds its page in a posted job; a refused post is answered with 503 from the calling thread.
 */
#include "web/bench_route.h"

#include "web/message_page.h"
#include "web/responses.h"

namespace web {

BenchRoute::BenchRoute(std::string title, WorkerPool& pool) : title_(std::move(title)), pool_(pool) {}

void BenchRoute::Serve(std::shared_ptr<Responder> responder) const {
  // `this` is captured bare, so the route must outlive its jobs.
  auto job = [this, responder] { Send(*responder, HtmlPage(MessageDocument(title_, "bench", false))); };
  if (!pool_.TryPost(std::move(job))) Send(*responder, ErrorPage(HttpStatus::service_unavailable));
}

}  // namespace web
