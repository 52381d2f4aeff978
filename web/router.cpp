#include "web/router.h"

#include <string_view>

#include "web/message_page.h"
#include "web/responses.h"
#include "web/static_assets.h"

namespace web {
namespace {

namespace http = boost::beast::http;

constexpr std::string_view kBareBenchPath = "/bench/bare";
constexpr std::string_view kHealthPath = "/healthz";
constexpr std::string_view kMetricsPath = "/metrics";

void SendAsset(Responder& responder, std::string_view path) {
  bool css = path == kStyleSheetPath;
  Send(responder, StaticAsset(css ? StyleSheet() : Script(),
                              css ? "text/css; charset=utf-8" : "text/javascript; charset=utf-8"));
}

RouteKind KindOf(std::string_view path, const Routes& routes) {
  if (path == kStyleSheetPath || path == kScriptPath) return RouteKind::kStatic;
  if (path == "/") return RouteKind::kPage;
  if (path == kEventPath) return RouteKind::kEvent;
  if (path == kHealthPath) return RouteKind::kHealth;
  if (routes.metrics && path == kMetricsPath) return RouteKind::kMetrics;
  if (routes.bench && path == kBareBenchPath) return RouteKind::kBench;
  return RouteKind::kOther;
}

}  // namespace

Router::Router(const TrustedProxies& trusted_proxies, Routes routes)
    : trusted_proxies_(trusted_proxies), routes_(routes) {}

void Router::Route(IncomingRequest request, std::shared_ptr<Responder> responder) const {
  ClientOrigin origin = trusted_proxies_.Resolve(request.message, request.peer_address);
  request.client_address = std::move(origin.address);
  request.secure = origin.secure;
  RouteKind route = KindOf(PathOf(request.message), routes_);
  if (routes_.requests) responder = Metered(std::move(responder), *routes_.requests, route);
  Dispatch(route, std::move(request), std::move(responder));
}

void Router::Dispatch(RouteKind route, IncomingRequest request, std::shared_ptr<Responder> responder) const {
  std::string_view path = PathOf(request.message);
  // HEAD is answered wherever GET is; the transport drops the body.
  http::verb method = request.message.method();
  if (method == http::verb::head) method = http::verb::get;
  auto wrong_method = [&] { Send(*responder, ErrorPage(HttpStatus::method_not_allowed)); };
  switch (route) {
    case RouteKind::kStatic:
      return method != http::verb::get ? wrong_method() : SendAsset(*responder, path);
    case RouteKind::kPage:
      if (method != http::verb::get) return wrong_method();
      return routes_.sessions.Dispatch(std::move(request), std::move(responder), false);
    case RouteKind::kEvent:
      if (method != http::verb::post) return wrong_method();
      return routes_.sessions.Dispatch(std::move(request), std::move(responder), true);
    case RouteKind::kHealth:
      return method != http::verb::get ? wrong_method() : routes_.health.Serve(std::move(responder));
    case RouteKind::kMetrics:
      return method != http::verb::get ? wrong_method() : routes_.metrics->Serve(request, std::move(responder));
    case RouteKind::kBench:
      return routes_.bench->Serve(std::move(responder));
    default:
      return Send(*responder, ErrorPage(HttpStatus::not_found));
  }
}

}  // namespace web
