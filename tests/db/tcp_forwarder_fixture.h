#pragma once
// A stand-in for a database node that can leave and come back: it listens on
// a loopback port and passes every connection through to another port. Stop
// closes the port and every connection through it, as a node that goes away
// does; Start opens the same port again.
#include <atomic>
#include <thread>

namespace wr_test {

class TcpForwarder {
 public:
  explicit TcpForwarder(int target_port);
  ~TcpForwarder();
  TcpForwarder(const TcpForwarder&) = delete;
  TcpForwarder& operator=(const TcpForwarder&) = delete;

  // Listens on port(), which the first start takes from the system.
  void Start();
  void Stop();
  int port() const { return port_; }
  // Connections passing through at the moment.
  int open_connections() const { return open_.load(); }

 private:
  void Loop(int listener, int wake);

  int target_port_;
  int port_ = 0;
  int wake_write_ = -1;  // written to end the loop
  std::thread loop_;
  std::atomic<int> open_{0};
};

}  // namespace wr_test
