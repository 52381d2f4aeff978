#pragma once
// Sends each request to its route by path and method: the static assets,
// the page and its events, the health check, the bench page. Runs on an
// I/O thread: nothing here may block.
#include <memory>

#include "web/bench_route.h"
#include "web/health_route.h"
#include "web/http_message.h"
#include "web/metrics_route.h"
#include "web/session_dispatch.h"
#include "web/trusted_proxies.h"

namespace web {

struct Routes {
  SessionDispatch& sessions;
  const HealthRoute& health;
  const BenchRoute* bench = nullptr;  // null: no bench route
  const MetricsRoute* metrics = nullptr;  // null: no metrics, nothing counted
  RequestMetrics* requests = nullptr;
};

class Router {
 public:
  Router(const TrustedProxies& trusted_proxies, Routes routes);

  void Route(IncomingRequest request, std::shared_ptr<Responder> responder) const;

 private:
  void Dispatch(RouteKind route, IncomingRequest request, std::shared_ptr<Responder> responder) const;

  const TrustedProxies& trusted_proxies_;
  Routes routes_;
};

}  // namespace web
