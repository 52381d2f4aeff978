#include "web/http_listener.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/write.hpp>
#include <array>
#include <sstream>
#include <stdexcept>

#include "web/http_connection.h"

namespace web {
namespace {

namespace beast = boost::beast;
using tcp = boost::asio::ip::tcp;

constexpr auto kRefusalLinger = std::chrono::seconds(2);
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);

// A connection over the caps: every connection of its address is busy, or
// the server is full. Either passes within moments.
constexpr const char* kRetryAfterSeconds = "2";

std::string SerializedAnswer(HttpResponse response) {
  response.set(boost::beast::http::field::retry_after, kRetryAfterSeconds);
  response.version(11);
  response.keep_alive(false);
  response.prepare_payload();
  std::ostringstream out;
  out << response;
  return out.str();
}

// A connection over the caps gets its 503 at once and is closed. It keeps its
// socket a moment longer, dropping what the client still sends, so that the
// answer is not lost to a reset.
class RefusedConnection : public std::enable_shared_from_this<RefusedConnection> {
 public:
  RefusedConnection(tcp::socket socket, std::atomic<std::size_t>& count)
      : stream_(std::move(socket)), count_(count) {
    ++count_;
  }
  ~RefusedConnection() { --count_; }

  void Start(const std::string& answer) {
    stream_.expires_after(kRefusalLinger);
    boost::asio::async_write(stream_, boost::asio::buffer(answer),
                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                               beast::error_code ignored;
                               self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                               if (!ec) self->Drain();
                             });
  }

 private:
  void Drain() {
    stream_.async_read_some(boost::asio::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (!ec) self->Drain();
    });
  }

  beast::tcp_stream stream_;
  std::atomic<std::size_t>& count_;
  std::array<char, 1024> scratch_{};
};

}  // namespace

HttpListener::HttpListener(ListenerOptions options, RequestHandler handler, ErrorPageMaker error_page)
    : options_(std::move(options)),
      handler_(std::move(handler)),
      error_page_(std::move(error_page)),
      caps_(options_.limits.max_connections, options_.limits.max_connections_per_address),
      busy_answer_(SerializedAnswer(error_page_(HttpStatus::service_unavailable))),
      io_(static_cast<int>(std::max<std::size_t>(1, options_.io_threads))),
      acceptor_(io_),
      accept_retry_(io_) {}

HttpListener::~HttpListener() = default;

int HttpListener::Bind() {
  beast::error_code ec;
  auto fail = [&](const beast::error_code& error) {
    throw std::runtime_error("Cannot listen on " + options_.bind_address + ":" + std::to_string(options_.port) + ": " +
                             error.message());
  };
  tcp::endpoint endpoint(boost::asio::ip::make_address(options_.bind_address, ec),
                         static_cast<unsigned short>(options_.port));
  if (ec) fail(ec);
  acceptor_.open(endpoint.protocol(), ec);
  if (ec) fail(ec);
  // Only SO_REUSEADDR: a second server must not share a port that is in use.
  acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
  acceptor_.bind(endpoint, ec);
  if (ec) fail(ec);
  acceptor_.listen(options_.backlog, ec);
  if (ec) fail(ec);
  return acceptor_.local_endpoint().port();
}

void HttpListener::Run() {
  Accept();
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < options_.io_threads; ++i) threads.emplace_back([this] { io_.run(); });
  io_.run();
  for (std::thread& thread : threads) thread.join();
}

void HttpListener::StopAccepting() {
  boost::asio::post(io_, [this] {
    beast::error_code ignored;
    acceptor_.close(ignored);
  });
}

void HttpListener::Stop() { io_.stop(); }

void HttpListener::Accept() {
  acceptor_.async_accept(boost::asio::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == boost::asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (!ec) {
      OnAccept(std::move(socket));
      return Accept();
    }
    // Out of descriptors and the like: the connection stays in the backlog
    // and the same error would come back at once, so the next try waits a
    // moment instead of spinning a thread.
    spdlog::warn("accepting a connection failed: {}", ec.message());
    accept_retry_.expires_after(kAcceptRetry);
    accept_retry_.async_wait([this](beast::error_code wait_ec) {
      if (wait_ec || !acceptor_.is_open()) return;
      Accept();
    });
  });
}

void HttpListener::OnAccept(tcp::socket socket) {
  beast::error_code ec;
  tcp::endpoint remote = socket.remote_endpoint(ec);
  if (ec) return;
  std::string address = remote.address().to_string();
  std::unique_ptr<ConnectionCaps::Slot> slot = caps_.TryTake(address, !options_.trusted_proxies.Contains(address));
  if (!slot) return RefuseBusy(std::move(socket));
  HttpConnection::Context context{options_.limits, handler_, error_page_, in_flight_};
  std::make_shared<HttpConnection>(std::move(socket), std::move(slot), std::move(address), context)->Start();
}

void HttpListener::RefuseBusy(tcp::socket socket) {
  refused_.fetch_add(1, std::memory_order_relaxed);
  // Under a flood the refusals themselves are bounded: past this many at
  // once, the excess is closed without an answer.
  if (refusing_.load() >= options_.limits.max_connections / 4 + 16) return;
  std::make_shared<RefusedConnection>(std::move(socket), refusing_)->Start(busy_answer_);
}

}  // namespace web
