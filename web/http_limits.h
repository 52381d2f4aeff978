#pragma once
// The bounds the transport puts on every connection, so that slow, idle or
// hostile clients cannot hold what the other users need.
#include <chrono>
#include <cstddef>

namespace web {

struct HttpLimits {
  // The whole request head (request line and headers) must arrive within this.
  std::chrono::milliseconds head_timeout = std::chrono::seconds(10);
  // The body must arrive within this once the head is in.
  std::chrono::milliseconds body_timeout = std::chrono::seconds(30);
  // A kept-alive connection may wait this long for its next request.
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(60);
  // An answer must be taken by the client within this.
  std::chrono::milliseconds write_timeout = std::chrono::seconds(60);
  std::size_t max_header_bytes = 16 * 1024;
  std::size_t max_header_count = 100;
  // Counted on the bytes as they arrive, chunked or not.
  std::size_t max_body_bytes = 1 << 20;
  std::size_t max_connections = 10000;
  // A share of the total: an office behind one address may hold hundreds of
  // browsers, each keeping up to six connections.
  std::size_t max_connections_per_address = 2500;
  // Requests served on one connection before it is closed.
  std::size_t keep_alive_max_requests = 1000;
};

}  // namespace web
