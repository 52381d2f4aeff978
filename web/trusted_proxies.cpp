/*
 * Decides which address and scheme a request is credited with. Parse turns the configured list
 * into addresses, and Resolve walks the forwarding headers from the nearest hop outwards for as
 * long as the hops are in that list. Configured, peer and header addresses pass through the same
 * parsing, so one host compares equal in its IPv4 and IPv4-mapped forms.
 */
#include "web/trusted_proxies.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <boost/beast/core/string.hpp>

namespace web {
namespace {

using boost::asio::ip::address;

std::string_view Trimmed(std::string_view text) {
  return boost::algorithm::trim_copy_if(text, boost::algorithm::is_any_of(" \t"));
}

// An IPv4 peer of a dual-stack socket shows as ::ffff:a.b.c.d.
address Canonical(const address& value) {
  if (value.is_v6() && value.to_v6().is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, value.to_v6());
  }
  return value;
}

std::optional<address> ParseAddress(std::string_view text) {
  boost::system::error_code ec;
  address value = boost::asio::ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  return Canonical(value);
}

// The comma-separated entries of every header named `field`, in order.
std::vector<std::string_view> ListEntries(const HttpRequest& request, std::string_view field) {
  // The entries are views into the request's header fields, so they must not outlive the request.
  std::vector<std::string_view> entries;
  auto [first, last] = request.equal_range(boost::beast::string_view(field.data(), field.size()));
  for (auto it = first; it != last; ++it) {
    std::vector<std::string_view> pieces;
    // Empty pieces are kept: "a,,b" gives an empty middle entry, which later fails to parse as an
    // address.
    boost::algorithm::split(pieces, std::string_view(it->value().data(), it->value().size()),
                            boost::algorithm::is_any_of(","));
    for (std::string_view piece : pieces) entries.push_back(Trimmed(piece));
  }
  return entries;
}

}  // namespace

TrustedProxies TrustedProxies::Parse(std::string_view list) {
  TrustedProxies proxies;
  // The loop ends once only blanks are left, so a trailing comma is accepted, while an empty entry
  // before another one throws.
  while (!Trimmed(list).empty()) {
    std::size_t comma = list.find(',');
    std::string_view entry = Trimmed(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    std::optional<address> value = ParseAddress(entry);
    if (!value) throw std::invalid_argument("\"" + std::string(entry) + "\" is not an IP address");
    proxies.addresses_.push_back(*value);
  }
  return proxies;
}

bool TrustedProxies::Contains(std::string_view text) const {
  if (addresses_.empty()) return false;
  std::optional<address> value = ParseAddress(text);
  return value && ContainsAddress(*value);
}

bool TrustedProxies::ContainsAddress(const address& value) const {
  return std::find(addresses_.begin(), addresses_.end(), value) != addresses_.end();
}

ClientOrigin TrustedProxies::Resolve(const HttpRequest& request, const std::string& peer) const {
  if (!Contains(peer)) return {peer, false};
  // The peer stays the answer when the header is absent or its last entry is malformed.
  ClientOrigin origin{peer, false};
  std::vector<std::string_view> chain = ListEntries(request, "X-Forwarded-For");
  // With P and Q trusted, peer P and the header "X, C, Q", the walk passes Q, stops at C and never
  // reads X.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    std::optional<address> hop = ParseAddress(*it);
    if (!hop) break;
    // Set before the trust check, so a chain made up of trusted proxies yields its leftmost entry.
    origin.address = hop->to_string();
    if (!ContainsAddress(*hop)) break;
  }
  // The nearest proxy sets the scheme it was reached by; an entry further
  // left would be the client's own.
  std::vector<std::string_view> schemes = ListEntries(request, "X-Forwarded-Proto");
  // Without the header the request counts as not secure; the comparison ignores case.
  origin.secure = !schemes.empty() && boost::beast::iequals(boost::beast::string_view(schemes.back().data(), schemes.back().size()), "https");
  return origin;
}

}  // namespace web
