#include "web/responses.h"

namespace web {
namespace {

namespace http = boost::beast::http;

constexpr std::string_view kHtmlType = "text/html; charset=utf-8";
// Pages run only our own script and style sheet; inline style attributes
// carry the designed positions.
constexpr std::string_view kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

}  // namespace

namespace {

template <typename Response>
void SetSecurityHeaders(Response& response) {
  response.set("X-Content-Type-Options", "nosniff");
  response.set("X-Frame-Options", "DENY");
  response.set("Referrer-Policy", "same-origin");
}

}  // namespace

void AddSecurityHeaders(HttpResponse& response) { SetSecurityHeaders(response); }

void AddSecurityHeaders(HttpFileResponse& response) { SetSecurityHeaders(response); }

HttpResponse WithSecurityHeaders(HttpResponse response) {
  AddSecurityHeaders(response);
  return response;
}

void Send(Responder& responder, HttpResponse response) {
  AddSecurityHeaders(response);
  responder.Send(std::move(response));
}

void Send(Responder& responder, HttpFileResponse response) {
  AddSecurityHeaders(response);
  responder.Send(std::move(response));
}

HttpResponse HtmlPage(std::string body) {
  HttpResponse response{http::status::ok, 11};
  response.set(http::field::content_type, std::string(kHtmlType));
  response.set(http::field::cache_control, "no-store");
  response.set("Content-Security-Policy", std::string(kPagePolicy));
  response.body() = std::move(body);
  return response;
}

HttpResponse PlainText(HttpStatus status, std::string body) {
  HttpResponse response{status, 11};
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.set(http::field::cache_control, "no-store");
  response.body() = std::move(body);
  return response;
}

HttpResponse RedirectToPage() {
  HttpResponse response{http::status::see_other, 11};
  response.set(http::field::location, "/");
  response.set(http::field::cache_control, "no-store");
  return response;
}

HttpResponse StaticAsset(std::string_view content, std::string_view type) {
  HttpResponse response{http::status::ok, 11};
  response.set(http::field::content_type, std::string(type));
  response.set(http::field::cache_control, "public, max-age=86400");
  response.body() = std::string(content);
  return response;
}

std::string_view PathOf(const HttpRequest& request) {
  std::string_view target(request.target().data(), request.target().size());
  return target.substr(0, target.find('?'));
}

std::string HeaderText(const HttpRequest& request, http::field field) {
  auto it = request.find(field);
  return it == request.end() ? std::string{} : std::string(it->value());
}

}  // namespace web
