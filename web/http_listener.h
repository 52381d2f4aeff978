#pragma once
// The listening socket and the few threads that hold every connection. No
// connection has a thread of its own: an idle or slow client costs a socket
// and a buffer, never a thread that another user needs.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "web/connection_caps.h"
#include "web/http_limits.h"
#include "web/http_message.h"
#include "web/trusted_proxies.h"

namespace web {

struct ListenerOptions {
  std::string bind_address = "0.0.0.0";
  int port = 86;  // 0 takes any free port
  int backlog = 1024;
  std::size_t io_threads = 2;
  HttpLimits limits;
  // Their connections count in the total only, not against the per-address cap.
  TrustedProxies trusted_proxies;
};

class HttpListener {
 public:
  HttpListener(ListenerOptions options, RequestHandler handler, ErrorPageMaker error_page);
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  // Opens the listening socket; returns its port. Throws std::runtime_error
  // naming the address when it cannot be had.
  int Bind();
  // Accepts and serves on this thread and the other I/O threads until Stop().
  void Run();
  // Stops taking new connections; the open ones go on (any thread).
  void StopAccepting();
  // Ends Run(): every connection is dropped (any thread).
  void Stop();

  boost::asio::io_context& io_context() { return io_; }
  const ConnectionCaps& caps() const { return caps_; }
  // Requests taken whose answers are not yet written in full.
  std::size_t in_flight() const { return in_flight_.load(); }
  // Connections refused over the caps since the start.
  std::uint64_t refused() const { return refused_.load(std::memory_order_relaxed); }

 private:
  void Accept();
  void OnAccept(boost::asio::ip::tcp::socket socket);
  void RefuseBusy(boost::asio::ip::tcp::socket socket);

  ListenerOptions options_;
  RequestHandler handler_;
  ErrorPageMaker error_page_;
  ConnectionCaps caps_;
  std::string busy_answer_;  // the whole 503 answer, as sent to a connection over the caps
  std::atomic<std::size_t> refusing_{0};  // refused connections still lingering
  std::atomic<std::size_t> in_flight_{0};
  std::atomic<std::uint64_t> refused_{0};
  // Last, so that it goes first: the connections it still holds give their
  // places back to the caps above.
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  // Spaces out the retries of a failing accept (out of descriptors).
  boost::asio::steady_timer accept_retry_;
};

}  // namespace web
