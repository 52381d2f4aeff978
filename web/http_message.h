#pragma once
// The messages the transport hands to the server and takes back.
#include <functional>
#include <memory>
#include <string>

#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

namespace web {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
// A file's answer: its bytes stream from the open file as the client takes
// them, never read whole into memory.
using HttpFileResponse = boost::beast::http::response<boost::beast::http::file_body>;
using HttpStatus = boost::beast::http::status;

struct IncomingRequest {
  HttpRequest message;
  // The client's address: the socket's peer, or, behind a trusted proxy, the
  // client the proxy forwards for (set by the server).
  std::string client_address;
  std::string peer_address;  // as the socket sees it
  // The browser reached us over TLS (only a trusted proxy can say so).
  bool secure = false;
};

// Takes the answer to one request, from any thread, once. An answer never
// given closes the connection when the responder goes, so a lost request
// cannot leave its client hanging.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void Send(HttpResponse response) = 0;
  virtual void Send(HttpFileResponse response) = 0;
};

// Called on a connection thread, which it must not block: slow work goes to
// the worker pool, and the answer comes back through the responder.
using RequestHandler = std::function<void(IncomingRequest request, std::shared_ptr<Responder> responder)>;

// The transport's own answers (400, 413, 431, 503) as the server words them.
using ErrorPageMaker = std::function<HttpResponse(HttpStatus status)>;

}  // namespace web
