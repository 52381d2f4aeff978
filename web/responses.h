#pragma once
// The answers the server builds itself: pages, plain texts, redirects,
// static assets, each with the security headers every answer carries.
#include <string>
#include <string_view>

#include "web/http_message.h"

namespace web {

void AddSecurityHeaders(HttpResponse& response);
void AddSecurityHeaders(HttpFileResponse& response);
HttpResponse WithSecurityHeaders(HttpResponse response);
// Adds the security headers and hands the answer over (any thread).
void Send(Responder& responder, HttpResponse response);
void Send(Responder& responder, HttpFileResponse response);

HttpResponse HtmlPage(std::string body);
HttpResponse PlainText(HttpStatus status, std::string body);
HttpResponse RedirectToPage();
HttpResponse StaticAsset(std::string_view content, std::string_view type);

// The request's path, without its query.
std::string_view PathOf(const HttpRequest& request);
std::string HeaderText(const HttpRequest& request, boost::beast::http::field field);

}  // namespace web
