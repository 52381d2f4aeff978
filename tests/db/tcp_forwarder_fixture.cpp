/*
 * Relays TCP connections made to one loopback port to another, and can cut them all at once and
 * take new ones later. Start opens the listener and a pipe and hands them to a thread running
 * Loop, which alone handles the connections; Stop wakes that thread through the pipe and waits for
 * it. The port is kept in port_ between runs, so clients find the forwarder where it was. Start
 * and Stop share loop_ and wake_write_ without a lock and must not run at the same time.
 */
#include "tests/db/tcp_forwarder_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace wr_test {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// Port 0 lets the system choose one. The port in use is written back to `port`, so a later call
// with the same variable listens there again.
int Listen(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Connections of an earlier run may still linger in TIME_WAIT; without this option they could
  // keep the same port from being bound again.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = Loopback(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    // A failed socket call ends here too, since bind refuses the descriptor -1.
    throw std::runtime_error("the forwarder cannot listen");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    // The caller takes -1 to mean that the target is not there and closes its client.
    return -1;
  }
  return fd;
}

// Passes what `from` has to `to`; false at its end or on a failure.
bool Pass(int from, int to) {
  char buffer[16384];
  const ssize_t got = ::read(from, buffer, sizeof buffer);
  if (got <= 0) return false;
  // A write may take only part: of 16384 bytes it may accept 10000, and the next round sends the
  // other 6384.
  for (ssize_t sent = 0; sent < got;) {
    const ssize_t n = ::write(to, buffer + sent, static_cast<size_t>(got - sent));
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

}  // namespace

TcpForwarder::TcpForwarder(int target_port) : target_port_(target_port) {}

TcpForwarder::~TcpForwarder() { Stop(); }

void TcpForwarder::Start() {
  // Already running: a second listener and thread are not made.
  if (loop_.joinable()) return;
  const int listener = Listen(port_);
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    ::close(listener);
    throw std::runtime_error("the forwarder has no pipe");
  }
  wake_write_ = pipe_fds[1];
  // The listener and the pipe's read end now belong to the thread, which closes them as it ends;
  // the write end stays with the object for Stop.
  loop_ = std::thread([this, listener, wake = pipe_fds[0]] { Loop(listener, wake); });
}

void TcpForwarder::Stop() {
  // Lets Stop be called twice, as happens when the destructor follows an explicit Stop.
  if (!loop_.joinable()) return;
  const char stop = 1;
  (void)!::write(wake_write_, &stop, 1);
  // Once this returns, the listener and both ends of each pair are closed.
  loop_.join();
  ::close(wake_write_);
  wake_write_ = -1;
}

// One thread for every connection: polls the listener, the wake-up pipe and
// both ends of each pair; a pair whose end closes is closed whole.
void TcpForwarder::Loop(int listener, int wake) {
  std::vector<std::pair<int, int>> pairs;
  for (;;) {
    // Place 0 is the pipe, 1 the listener, and pair i has its client at 2 + 2i and its server at 3
    // + 2i: pair 1 is at 4 and 5.
    std::vector<pollfd> fds{{wake, POLLIN, 0}, {listener, POLLIN, 0}};
    for (const auto& [client, server] : pairs) {
      fds.push_back({client, POLLIN, 0});
      fds.push_back({server, POLLIN, 0});
    }
    // An interrupted poll has reported nothing, so the list is built and polled afresh.
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents != 0) break;
    std::vector<std::pair<int, int>> kept;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const auto [client, server] = pairs[i];
      bool alive = true;
      // Any event counts, not only POLLIN: after a hang-up or an error it is the read in Pass that
      // finds the end.
      if (fds[2 + 2 * i].revents != 0) alive = Pass(client, server);
      if (alive && fds[3 + 2 * i].revents != 0) alive = Pass(server, client);
      if (alive) {
        kept.push_back(pairs[i]);
      } else {
        ::close(client);
        ::close(server);
      }
    }
    pairs = std::move(kept);
    // New clients come after the pairs, because the places in fds match the pairs as they were
    // when polled.
    if (fds[1].revents != 0) {
      const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      const int server = client >= 0 ? Connect(target_port_) : -1;
      if (server >= 0) {
        pairs.emplace_back(client, server);
      } else if (client >= 0) {
        ::close(client);
      }
    }
    open_ = static_cast<int>(pairs.size());
  }
  for (const auto& [client, server] : pairs) {
    ::close(client);
    ::close(server);
  }
  open_ = 0;
  ::close(listener);
  ::close(wake);
}

}  // namespace wr_test
