#pragma once
// A bare TCP client for loopback tests that must misbehave the way a
// hostile client does: send part of a request, send it slowly, stay idle,
// or come from another loopback address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace web::testing {

class RawConnection {
 public:
  // Connects to 127.0.0.1:`port` from `source` (any 127.x.y.z address).
  explicit RawConnection(int port, const std::string& source = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) throw std::runtime_error("socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) throw std::runtime_error("bind");
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) throw std::runtime_error("connect");
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // False when the server has closed its side (the send fails).
  bool Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // What arrives until the server closes the connection, or `limit` passes
  // (then closed() is false).
  std::string ReadUntilClosed(std::chrono::milliseconds limit) {
    std::string data;
    auto deadline = std::chrono::steady_clock::now() + limit;
    closed_ = false;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return data;
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) return data;
      char buffer[65536];
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed_ = true;
        return data;
      }
      data.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // What arrives until one whole answer with a Content-Length body is in, or `limit` passes.
  std::string ReadAnswer(std::chrono::milliseconds limit) {
    std::string data;
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The head is looked for once: searching a body of many megabytes again
    // after every read makes a large answer take minutes under the sanitizers.
    std::size_t answer_size = std::string::npos;
    for (;;) {
      if (answer_size == std::string::npos) {
        std::size_t head_end = data.find("\r\n\r\n");
        if (head_end != std::string::npos) {
          std::size_t length_at = data.find("Content-Length: ");
          if (length_at > head_end) length_at = std::string::npos;
          std::size_t length = length_at == std::string::npos ? 0 : std::stoul(data.substr(length_at + 16));
          answer_size = head_end + 4 + length;
        }
      }
      if (data.size() >= answer_size) return data;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return data;
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) return data;
      char buffer[65536];
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return data;
      data.append(buffer, static_cast<std::size_t>(n));
    }
  }

  bool closed() const { return closed_; }

 private:
  int fd_ = -1;
  bool closed_ = false;
};

// The status code of a raw answer ("HTTP/1.1 413 ..." -> 413), 0 for none.
inline int StatusOf(const std::string& answer) {
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
  return std::stoi(answer.substr(9, 3));
}

}  // namespace web::testing
