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

void SendAsset(Responder& responder, std::string_view path) {
  bool css = path == kStyleSheetPath;
  Send(responder, StaticAsset(css ? StyleSheet() : Script(),
                              css ? "text/css; charset=utf-8" : "text/javascript; charset=utf-8"));
}

}  // namespace

Router::Router(const TrustedProxies& trusted_proxies, Routes routes)
    : trusted_proxies_(trusted_proxies), routes_(routes) {}

void Router::Route(IncomingRequest request, std::shared_ptr<Responder> responder) const {
  ClientOrigin origin = trusted_proxies_.Resolve(request.message, request.peer_address);
  request.client_address = std::move(origin.address);
  request.secure = origin.secure;
  std::string_view path = PathOf(request.message);
  http::verb method = request.message.method();
  auto wrong_method = [&] { Send(*responder, ErrorPage(HttpStatus::method_not_allowed)); };
  if (path == kStyleSheetPath || path == kScriptPath) {
    return method != http::verb::get ? wrong_method() : SendAsset(*responder, path);
  }
  if (path == "/") {
    if (method != http::verb::get) return wrong_method();
    return routes_.sessions.Dispatch(std::move(request), std::move(responder), false);
  }
  if (path == kEventPath) {
    if (method != http::verb::post) return wrong_method();
    return routes_.sessions.Dispatch(std::move(request), std::move(responder), true);
  }
  if (path == kHealthPath) {
    return method != http::verb::get ? wrong_method() : routes_.health.Serve(std::move(responder));
  }
  if (routes_.bench && path == kBareBenchPath) return routes_.bench->Serve(std::move(responder));
  Send(*responder, ErrorPage(HttpStatus::not_found));
}

}  // namespace web
