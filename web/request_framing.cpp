#include "web/request_framing.h"

#include <string>
#include <string_view>
#include <vector>

#include <boost/beast/core/string.hpp>

namespace web {
namespace {

namespace http = boost::beast::http;

bool IsChunked(std::string_view coding) {
  return boost::beast::iequals(boost::beast::string_view(coding.data(), coding.size()), "chunked");
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The codings of every Transfer-Encoding field, in order; empty list items
// are skipped as the list syntax allows.
std::vector<std::string_view> TransferCodings(const HttpRequest& head) {
  std::vector<std::string_view> codings;
  auto [first, last] = head.equal_range(http::field::transfer_encoding);
  for (auto field = first; field != last; ++field) {
    std::string_view value(field->value().data(), field->value().size());
    while (!value.empty()) {
      std::size_t comma = value.find(',');
      std::string_view item = TrimBlanks(value.substr(0, comma));
      // Parameters belong to their coding: "chunked;x=1" is not "chunked".
      if (!item.empty()) codings.push_back(item);
      value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    }
  }
  return codings;
}

std::optional<HttpStatus> TransferEncodingRefusal(const HttpRequest& head) {
  if (head.find(http::field::transfer_encoding) == head.end()) return std::nullopt;
  std::vector<std::string_view> codings = TransferCodings(head);
  if (codings.empty()) return HttpStatus::bad_request;
  std::size_t chunked = 0;
  for (std::string_view coding : codings) chunked += IsChunked(coding);
  // "chunked" anywhere but once at the end leaves the body's end unknown.
  if (chunked > 1 || (chunked == 1 && !IsChunked(codings.back()))) {
    return HttpStatus::bad_request;
  }
  // Any other coding (gzip, or a name we do not know) is not implemented.
  if (codings.size() > 1 || chunked == 0) return HttpStatus::not_implemented;
  return std::nullopt;
}

std::optional<HttpStatus> HostRefusal(const HttpRequest& head) {
  auto [first, last] = head.equal_range(http::field::host);
  const auto hosts = std::distance(first, last);
  if (hosts > 1) return HttpStatus::bad_request;
  if (hosts == 0 && head.version() >= 11) return HttpStatus::bad_request;
  return std::nullopt;
}

}  // namespace

std::optional<HttpStatus> FramingRefusal(const HttpRequest& head) {
  if (std::optional<HttpStatus> refusal = TransferEncodingRefusal(head)) return refusal;
  return HostRefusal(head);
}

}  // namespace web
