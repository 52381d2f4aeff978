#include "web/http_connection.h"

#include <utility>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <spdlog/spdlog.h>

#include "web/request_framing.h"

namespace web {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

constexpr std::size_t kFirstRead = 4096;
// Room in the read buffer past a whole head: a body passes through it in
// pieces of at most this size. Chunk extensions and trailers must fit in it
// too, as the header limit does not cover them.
constexpr std::size_t kBodyReadRoom = 64 * 1024;
constexpr auto kLinger = std::chrono::seconds(2);
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// Keeps its connection alive until the answer is given: while a request is
// being served, no read or write of the connection is pending to hold it.
class ConnectionResponder : public Responder {
 public:
  explicit ConnectionResponder(std::shared_ptr<HttpConnection> connection) : connection_(std::move(connection)) {}
  ~ConnectionResponder() override {
    if (connection_) connection_->Abandon();
  }
  void Send(HttpResponse response) override {
    if (!connection_) return;
    std::exchange(connection_, nullptr)->Answer(std::move(response));
  }
  void Send(HttpFileResponse response) override {
    if (!connection_) return;
    std::exchange(connection_, nullptr)->Answer(std::move(response));
  }

 private:
  std::shared_ptr<HttpConnection> connection_;
};

bool ExpectsContinue(const HttpRequest& head) {
  auto expect = head.find(http::field::expect);
  return expect != head.end() && beast::iequals(expect->value(), "100-continue");
}

}  // namespace

HttpConnection::HttpConnection(tcp::socket socket, std::unique_ptr<ConnectionCaps::Slot> slot, std::string address,
                               Context context)
    : stream_(std::move(socket)),
      slot_(std::move(slot)),
      address_(std::move(address)),
      context_(context),
      buffer_(context.limits.max_header_bytes + kBodyReadRoom) {}

HttpConnection::~HttpConnection() { Settle(); }

void HttpConnection::Start() {
  beast::error_code ignored;
  stream_.socket().set_option(tcp::no_delay(true), ignored);
  WaitForRequest();
}

// An idle connection waits for its first byte under the idle time-out; the
// head deadline starts with that byte.
void HttpConnection::WaitForRequest() {
  if (buffer_.size() > 0) {
    ReadHead();
    return;
  }
  // An idle connection keeps no buffer of its last request.
  buffer_.shrink_to_fit();
  // Kept alive, its place may go to a newcomer from its address (see
  // ConnectionCaps). A new connection's request may be on its way already.
  if (served_ > 0) {
    slot_->Idle([weak = weak_from_this()] {
      if (auto self = weak.lock()) boost::asio::dispatch(self->stream_.get_executor(), [self] { self->Close(); });
    });
  }
  stream_.expires_after(context_.limits.idle_timeout);
  stream_.async_read_some(buffer_.prepare(kFirstRead),
                          [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                            // Closed meanwhile to make room: nothing more is served.
                            if (!self->slot_->Busy()) return self->Close();
                            if (ec) return self->Fail(ec, "waiting for a request");
                            self->buffer_.commit(bytes);
                            self->ReadHead();
                          });
}

void HttpConnection::ReadHead() {
  request_head_ = false;
  request_version_ = 11;
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(context_.limits.max_header_bytes));
  parser_->body_limit(context_.limits.max_body_bytes);
  stream_.expires_after(context_.limits.head_timeout);
  http::async_read_header(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHead(ec); });
}

void HttpConnection::OnHead(beast::error_code ec) {
  if (ec == http::error::header_limit) return Refuse(HttpStatus::request_header_fields_too_large);
  // A declared length over the limit is refused before any of the body is read.
  if (ec == http::error::body_limit) return Refuse(HttpStatus::payload_too_large);
  if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == boost::asio::error::eof ||
      ec == boost::asio::error::connection_reset || ec == boost::asio::error::operation_aborted) {
    return Fail(ec, "reading a request head");
  }
  if (ec) return Refuse(HttpStatus::bad_request);
  if (TooManyFields()) return Refuse(HttpStatus::request_header_fields_too_large);
  const HttpRequest& head = parser_->get();
  // Before any body byte is taken: what follows a head whose framing is in
  // doubt could be read as the body or as the next request.
  request_head_ = head.method() == http::verb::head;
  if (std::optional<HttpStatus> refusal = FramingRefusal(head)) return Refuse(*refusal);
  if (parser_->is_done()) return Dispatch();
  if (!ExpectsContinue(head)) return ReadBody();
  boost::asio::async_write(stream_, boost::asio::buffer(kContinue.data(), kContinue.size()),
                           [self = shared_from_this()](beast::error_code write_ec, std::size_t) {
                             if (write_ec) return self->Fail(write_ec, "writing 100 Continue");
                             self->ReadBody();
                           });
}

void HttpConnection::ReadBody() {
  stream_.expires_after(context_.limits.body_timeout);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
}

void HttpConnection::OnBody(beast::error_code ec) {
  if (ec == http::error::body_limit) return Refuse(HttpStatus::payload_too_large);
  // A deadline has closed the socket already: there is no one to answer.
  if (ec == beast::error::timeout) return Fail(ec, "reading a request body");
  if (ec == http::error::end_of_stream || ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset ||
      ec == boost::asio::error::operation_aborted) {
    return Fail(ec, "reading a request body");
  }
  if (ec) return Refuse(HttpStatus::bad_request);
  // Trailers join the header fields.
  if (TooManyFields()) return Refuse(HttpStatus::request_header_fields_too_large);
  Dispatch();
}

bool HttpConnection::TooManyFields() const {
  const HttpRequest& head = parser_->get();
  return static_cast<std::size_t>(std::distance(head.begin(), head.end())) > context_.limits.max_header_count;
}

void HttpConnection::Dispatch() {
  // The handler's time is the server's, not the client's.
  stream_.expires_never();
  ++served_;
  in_flight_ = true;
  ++context_.in_flight;
  HttpRequest request = parser_->release();
  parser_.reset();
  request_keep_alive_ = request.keep_alive();
  request_version_ = request.version();
  request_head_ = request.method() == http::verb::head;
  context_.handler(IncomingRequest{std::move(request), address_, address_, false},
                   std::make_shared<ConnectionResponder>(shared_from_this()));
}

void HttpConnection::Answer(HttpResponse response) { AnswerWith(std::move(response)); }

void HttpConnection::Answer(HttpFileResponse response) { AnswerWith(std::move(response)); }

template <typename Response>
void HttpConnection::AnswerWith(Response response) {
  boost::asio::dispatch(stream_.get_executor(), [self = shared_from_this(), response = std::move(response)]() mutable {
    bool keep_alive = self->request_keep_alive_ && self->served_ < self->context_.limits.keep_alive_max_requests;
    self->Write(std::move(response), !keep_alive);
  });
}

void HttpConnection::Abandon() {
  boost::asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
    self->Settle();
    self->Close();
  });
}

void HttpConnection::Refuse(HttpStatus status) {
  parser_.reset();
  refused_ = true;
  Write(context_.error_page(status), true);
}

template <typename Response>
void HttpConnection::Write(Response response, bool close_after) {
  response.version(11);
  response.keep_alive(!close_after);
  // An HTTP/1.0 client keeps the connection only when told so.
  if (!close_after && request_version_ < 11) response.set(http::field::connection, "keep-alive");
  response.prepare_payload();
  // HEAD gets the head with the length it would have, without the body: a
  // body there would be read as the start of the next answer.
  if (request_head_) return WriteMessage(std::make_shared<HttpResponse>(response.base()), close_after);
  WriteMessage(std::make_shared<Response>(std::move(response)), close_after);
}

// Writes `message` within the write deadline: an answer the client does not
// take in time is dropped, and with it its file.
template <typename Message>
void HttpConnection::WriteMessage(std::shared_ptr<Message> message, bool close_after) {
  response_ = message;
  stream_.expires_after(context_.limits.write_timeout);
  http::async_write(stream_, *message, [self = shared_from_this(), close_after](beast::error_code ec, std::size_t) {
    self->response_.reset();
    self->Settle();
    if (ec) return self->Fail(ec, "writing an answer");
    if (self->refused_) return self->LingerThenClose();
    if (close_after) return self->Close();
    self->WaitForRequest();
  });
}

// After a refusal the client may still be sending: what it sends is read and
// dropped for a moment, so that closing does not reset the connection before
// the client has read the answer.
void HttpConnection::LingerThenClose() {
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream_.expires_after(kLinger);
  Discard();
}

void HttpConnection::Discard() {
  buffer_.clear();
  stream_.async_read_some(buffer_.prepare(kFirstRead), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return self->Fail(ec, "reading after a refusal");
    self->Discard();
  });
}

void HttpConnection::Settle() {
  if (std::exchange(in_flight_, false)) --context_.in_flight;
}

void HttpConnection::Fail(beast::error_code ec, std::string_view what) {
  spdlog::debug("connection from {}: {}: {}", address_, what, ec.message());
  Close();
}

void HttpConnection::Close() {
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream_.socket().close(ignored);
}

}  // namespace web
