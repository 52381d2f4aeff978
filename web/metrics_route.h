#pragma once
// GET /metrics: the server's metrics in Prometheus's text format, for the
// clients of an address list only (loopback by default); anyone else gets
// 403. It makes no session: a scrape every few seconds must not fill the
// session list.
#include <functional>
#include <memory>

#include "web/http_listener.h"
#include "web/http_message.h"
#include "web/metrics.h"
#include "web/session_list.h"
#include "web/trusted_proxies.h"
#include "web/worker_pool.h"

namespace web {

// Adds the families another layer counts (the database, the logins).
using MetricsWriter = std::function<void(MetricsText& out)>;

// What a scrape reads.
struct MetricsSources {
  const Metrics& metrics;
  const SessionList& sessions;
  const HttpListener& listener;
  const WorkerPool& pool;
  std::size_t max_queued_requests = 0;
  MetricsWriter more;
};

class MetricsRoute {
 public:
  // `clients`: the addresses a scrape may come from (the client address,
  // after a trusted proxy's forwarding).
  MetricsRoute(TrustedProxies clients, MetricsSources sources, WorkerPool& pool);

  // On an I/O thread: never blocks.
  void Serve(const IncomingRequest& request, std::shared_ptr<Responder> responder) const;
  // The whole text of a scrape.
  std::string Text() const;

 private:
  TrustedProxies clients_;
  MetricsSources sources_;
  WorkerPool& pool_;
};

// Counts the answer of one request under its route when it is sent.
std::shared_ptr<Responder> Metered(std::shared_ptr<Responder> responder, RequestMetrics& requests, RouteKind route);

}  // namespace web
