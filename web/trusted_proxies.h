#pragma once
// The proxies in front of the server (a TLS terminator, a load balancer)
// whose forwarding headers are believed. From any other peer X-Forwarded-For
// and X-Forwarded-Proto are whatever the client chose to send, so they are
// ignored: a client must not pick the address its failed logins count
// against, nor claim a TLS hop that never happened.
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/address.hpp>

#include "web/http_message.h"

namespace web {

// Who sent a request, as far as the server can tell.
struct ClientOrigin {
  std::string address;  // the client's IP address as text
  bool secure = false;  // the browser reached the first trusted proxy over TLS
};

class TrustedProxies {
 public:
  TrustedProxies() = default;
  // From a comma-separated list of IP addresses ("127.0.0.1, ::1"); blanks
  // around the entries are dropped, an empty list trusts no one. Throws
  // std::invalid_argument naming the first entry that is no IP address.
  static TrustedProxies Parse(std::string_view list);

  bool empty() const { return addresses_.empty(); }
  // True when `address` (a socket's peer address as text) is one of the
  // proxies. An IPv4 address seen on an IPv6 socket counts as itself.
  bool Contains(std::string_view address) const;

  // The origin of `request` that came from the socket peer `peer`. Only
  // when the peer is trusted: the client is the rightmost X-Forwarded-For
  // entry that is not itself a trusted proxy (what the nearest untrusted hop
  // gave the chain; anything left of it is the client's own claim), and
  // "X-Forwarded-Proto: https" marks the request as secure. A malformed
  // entry at that place leaves the nearest trusted hop as the client.
  ClientOrigin Resolve(const HttpRequest& request, const std::string& peer) const;

 private:
  bool ContainsAddress(const boost::asio::ip::address& address) const;

  std::vector<boost::asio::ip::address> addresses_;
};

}  // namespace web
