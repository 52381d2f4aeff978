#pragma once
// Small documents the server answers with on its own: an ended session's
// message, and the error pages, in the pages' language.
#include <string>
#include <string_view>

#include "web/http_message.h"

namespace web {

// A document holding one text, with a link back to the start page when asked.
std::string MessageDocument(std::string_view title, std::string_view text, bool link_home);

// The error page for `status`: a short Chinese text and a link to the start page.
HttpResponse ErrorPage(HttpStatus status);

}  // namespace web
