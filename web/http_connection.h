#pragma once
// One client connection: reads requests within their deadlines and limits,
// hands each to the request handler, writes its answer, and waits for the
// next request while the client keeps the connection alive. Requests on one
// connection are answered in order, one at a time.
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>

#include "web/connection_caps.h"
#include "web/http_limits.h"
#include "web/http_message.h"

namespace web {

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  struct Context {
    const HttpLimits& limits;
    const RequestHandler& handler;
    const ErrorPageMaker& error_page;
    // Requests taken and not yet answered in full, over all connections.
    std::atomic<std::size_t>& in_flight;
  };

  HttpConnection(boost::asio::ip::tcp::socket socket, std::unique_ptr<ConnectionCaps::Slot> slot, std::string address,
                 Context context);
  ~HttpConnection();
  void Start();

  // Called through the responder; any thread.
  void Answer(HttpResponse response);
  void Answer(HttpFileResponse response);
  void Abandon();

 private:
  void WaitForRequest();
  void ReadHead();
  void OnHead(boost::beast::error_code ec);
  void ReadBody();
  void OnBody(boost::beast::error_code ec);
  void Dispatch();
  // Answers a request that was refused before it was read in full, then closes.
  void Refuse(HttpStatus status);
  template <typename Response>
  void Write(Response response, bool close_after);
  template <typename Response>
  void AnswerWith(Response response);
  template <typename Message>
  void WriteMessage(std::shared_ptr<Message> message, bool close_after);
  void LingerThenClose();
  void Discard();
  // Logs a connection error (at debug level, with the peer's address), then closes.
  void Fail(boost::beast::error_code ec, std::string_view what);
  void Close();
  // The request taken by Dispatch() is answered or abandoned.
  void Settle();
  bool TooManyFields() const;

  boost::beast::tcp_stream stream_;
  std::unique_ptr<ConnectionCaps::Slot> slot_;
  std::string address_;
  Context context_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  // The answer being written (either kind); its file, if any, closes with it.
  std::shared_ptr<void> response_;
  bool request_keep_alive_ = false;
  unsigned request_version_ = 11;
  bool request_head_ = false;  // HEAD: the answer goes without its body
  bool in_flight_ = false;
  bool refused_ = false;
  std::size_t served_ = 0;
};

}  // namespace web
