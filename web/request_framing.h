#pragma once
// Checks on how a request head frames its message, made before any body is
// read: a body whose end two parties could see differently (request
// smuggling behind a proxy) is never taken.
#include <optional>

#include "web/http_message.h"

namespace web {

// The refusal a request head earns, or nothing when it may be served:
// - a Transfer-Encoding other than one final "chunked" (this server decodes
//   no other coding): 501, or 400 when "chunked" is not last or repeated;
// - no Host on HTTP/1.1, or more than one Host on any version: 400.
std::optional<HttpStatus> FramingRefusal(const HttpRequest& head);

}  // namespace web
