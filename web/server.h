#pragma once
// The HTTP server of the application: cookie sessions, the page of each
// session rendered on GET and its events taken on POST, static assets. The
// connections are held by a few I/O threads; page work runs on the bounded
// worker pool, one request of a session at a time, in arrival order.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "web/cookies.h"
#include "web/file_response.h"
#include "web/http_limits.h"
#include "web/metrics.h"
#include "web/metrics_route.h"
#include "web/session_dispatch.h"
#include "web/session_list.h"
#include "web/session_resumer.h"
#include "web/trusted_proxies.h"
#include "web/web_application.h"

namespace web {

struct ServerOptions {
  std::string bind_address = "0.0.0.0";
  int port = 86;  // 0 takes any free port
  std::chrono::milliseconds session_timeout = std::chrono::minutes(10);
  // The sessions' clock for their idle time; empty for the steady clock.
  SteadyClock session_clock;
  std::string title = "MyApp";  // title of pages that set none
  std::size_t io_threads = 2;
  std::size_t worker_threads = 16;  // page handlers: events, database, export
  // Requests waiting for or running on a worker, over all sessions; past it, 503.
  std::size_t max_queued_requests = 1024;
  // Requests of one session waiting or running; past it, 503.
  std::size_t max_session_queue = 8;
  int listen_backlog = 1024;
  HttpLimits limits;
  std::size_t max_anonymous_sessions = 10000;
  std::size_t max_anonymous_sessions_per_address = 2000;
  std::size_t max_signed_in_sessions = 10000;
  std::size_t max_sessions_per_account = 20;
  // Alerts one session keeps waiting for its next page (the newest).
  std::size_t max_session_alerts = kDefaultMaxAlerts;
  // How long a stop waits for the requests under way.
  std::chrono::milliseconds drain_timeout = std::chrono::seconds(10);
  // Serves GET /bench/bare, a fixed small page, for load benchmarks.
  bool bench_routes = false;
  // Peers whose X-Forwarded-For and X-Forwarded-Proto are believed; their
  // connections are not held to the per-address connection cap.
  TrustedProxies trusted_proxies;
  // GET /healthz answers 200 while this returns true, 503 when it returns
  // false or throws. It runs on a worker, never on an I/O thread, so it may
  // wait (within its own bounds). Unset: 200 while the server runs.
  std::function<bool()> health_check;
  // Serves GET /metrics and counts the requests; off, neither.
  bool metrics = true;
  // The client addresses GET /metrics answers; the others get 403.
  TrustedProxies metrics_clients = TrustedProxies::Parse("127.0.0.1,::1");
  // Writes the metric families of the layers the web layer does not know.
  MetricsWriter more_metrics;
  // Keeps signed-in sessions across processes; none: a session lives and
  // ends with its process.
  std::shared_ptr<SessionResumer> resumer;
  // Signs the tokens of the main page shown to a browser without a session
  // (32 bytes; every process behind one balancer needs the same): such a
  // visit then makes no session, the page's first event does. Empty: every
  // page request of no session starts one.
  std::string start_token_key;
  // True while a page view's work waits on nothing (no database round trip,
  // no lock another thread may hold for long, no connection to wait for):
  // then the view of a free session is served on the I/O thread that read
  // it, saving the hand-off to a worker and back. Called on the I/O threads
  // for each view; it must not block. Unset: every view goes to a worker.
  std::function<bool()> views_wait_on_nothing;
};

class Server {
 public:
  Server(ServerOptions options, PageFactory main_page, NewSessionHook on_new_session);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the listener; returns the port. Throws std::runtime_error naming
  // the address when the port cannot be taken.
  int Bind();
  // Serves until Stop(); Bind() must have succeeded.
  void Run();
  // Stops taking connections, lets the requests under way finish (within
  // the drain time-out), then ends Run() (from any thread).
  void Stop();
  bool is_running() const;
  int port() const { return port_; }

  SessionList& sessions() { return sessions_; }
  // What the server counts; the exports' figures are added by their code.
  Metrics& metrics() { return metrics_; }

 private:
  class Handler;

  ServerOptions options_;
  Metrics metrics_;
  SessionList sessions_;
  int port_ = 0;
  mutable std::mutex state_mutex_;
  bool running_ = false;
  bool stop_requested_ = false;
  std::condition_variable stopped_;
  // The handler holds the worker pool and the listener; it goes before the
  // sessions it serves.
  std::unique_ptr<Handler> handler_;
};

}  // namespace web
