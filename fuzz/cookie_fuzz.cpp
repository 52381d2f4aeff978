// Reads cookies from a request whose Cookie headers are the input: the first
// line is the cookie name looked for, each further line one Cookie header.
// The value found must be a piece of one of the headers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "web/cookies.h"

namespace {

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

void Check(const web::HttpRequest& request, std::string_view name, const std::vector<std::string_view>& headers) {
  const std::string value = web::CookieValue(request, name);
  if (value.empty()) return;
  for (std::string_view header : headers) {
    if (header.find(value) != std::string_view::npos) return;
  }
  __builtin_trap();  // a value that no header holds
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> lines = Lines(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<std::string_view> headers(lines.begin() + 1, lines.end());
  web::HttpRequest request;
  for (std::string_view header : headers) {
    try {
      request.insert(boost::beast::http::field::cookie, boost::beast::string_view(header.data(), header.size()));
    } catch (const std::exception&) {
      return 0;  // the transport refuses such a header before it reaches us
    }
  }
  Check(request, lines[0], headers);
  Check(request, web::kSessionCookie, headers);
  return 0;
}
