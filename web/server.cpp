#include "web/server.h"

#include <atomic>
#include <boost/asio/post.hpp>

#include "web/bench_route.h"
#include "web/drain.h"
#include "web/health_route.h"
#include "web/http_listener.h"
#include "web/message_page.h"
#include "web/metrics_route.h"
#include "web/responses.h"
#include "web/router.h"
#include "web/session_dispatch.h"
#include "web/session_sweep.h"
#include "web/worker_pool.h"

namespace web {

// The parts of a running server: the transport, the worker pool, the routes,
// the sweep and the drain.
class Server::Handler {
 public:
  Handler(Server& owner, PageFactory main_page, NewSessionHook on_new_session)
      : options_(owner.options_),
        listener_(ListenerFrom(options_),
                  [this](IncomingRequest request, std::shared_ptr<Responder> responder) {
                    router_.Route(std::move(request), std::move(responder));
                  },
                  [](HttpStatus status) { return WithSecurityHeaders(ErrorPage(status)); }),
        pool_(options_.worker_threads, options_.max_queued_requests),
        sessions_({options_.title, options_.max_session_queue, options_.max_session_alerts, options_.resumer,
                   options_.start_token_key, options_.views_wait_on_nothing},
                  owner.sessions_, pool_, owner.metrics_,
                  std::move(main_page), std::move(on_new_session)),
        health_(options_.health_check, pool_, stopping_),
        bench_(options_.title, pool_),
        metrics_(options_.metrics_clients,
                 MetricsSources{owner.metrics_, owner.sessions_, listener_, pool_, options_.max_queued_requests,
                                options_.more_metrics},
                 pool_),
        router_(options_.trusted_proxies, RoutesOf(owner)),
        sweep_(listener_.io_context(), owner.sessions_, pool_),
        drain_(listener_, pool_, options_.drain_timeout) {}

  int Bind() { return listener_.Bind(); }

  void Run() {
    sweep_.Start();
    listener_.Run();
    // Requests still running finish (their answers go nowhere); waiting ones are dropped.
    pool_.Stop();
  }

  void BeginStop() {
    stopping_ = true;
    boost::asio::post(listener_.io_context(), [this] {
      sweep_.Cancel();
      listener_.StopAccepting();
      drain_.Begin();
    });
  }

 private:
  Routes RoutesOf(Server& owner) {
    Routes routes{sessions_, health_};
    if (options_.bench_routes) routes.bench = &bench_;
    if (options_.metrics) {
      routes.metrics = &metrics_;
      routes.requests = &owner.metrics_.requests;
    }
    return routes;
  }

  static ListenerOptions ListenerFrom(const ServerOptions& options) {
    ListenerOptions listener;
    listener.bind_address = options.bind_address;
    listener.port = options.port;
    listener.backlog = options.listen_backlog;
    listener.io_threads = options.io_threads;
    listener.limits = options.limits;
    listener.trusted_proxies = options.trusted_proxies;
    return listener;
  }

  const ServerOptions& options_;
  std::atomic<bool> stopping_{false};
  // The pool is declared after the listener so that it stops first: its jobs
  // hand their answers to the listener's connections.
  HttpListener listener_;
  WorkerPool pool_;
  SessionDispatch sessions_;
  HealthRoute health_;
  BenchRoute bench_;
  MetricsRoute metrics_;
  Router router_;
  SessionSweep sweep_;
  Drain drain_;
};

Server::Server(ServerOptions options, PageFactory main_page, NewSessionHook on_new_session)
    : options_(std::move(options)),
      sessions_(SessionLimits{options_.session_timeout, options_.max_anonymous_sessions,
                              options_.max_anonymous_sessions_per_address, options_.max_signed_in_sessions,
                              options_.max_sessions_per_account},
                options_.session_clock),
      handler_(std::make_unique<Handler>(*this, std::move(main_page), std::move(on_new_session))) {}

Server::~Server() {
  Stop();
  {
    // Run() may still be draining on another thread. A server destroyed from a thread inside its
    // Run() would wait for itself.
    std::unique_lock lock(state_mutex_);
    stopped_.wait(lock, [this] { return !running_; });
  }
  // Before the handler's worker pool: a session's strand must not outlive it.
  sessions_.Clear();
}

int Server::Bind() {
  port_ = handler_->Bind();
  return port_;
}

void Server::Run() {
  {
    // Both flags are handled under one lock: a Stop() either comes first and Run() returns at
    // once, or finds running_ set and starts the drain.
    std::lock_guard lock(state_mutex_);
    if (stop_requested_) return;
    running_ = true;
  }
  handler_->Run();
  {
    std::lock_guard lock(state_mutex_);
    running_ = false;
  }
  stopped_.notify_all();
}

void Server::Stop() {
  {
    std::lock_guard lock(state_mutex_);
    if (stop_requested_) return;
    stop_requested_ = true;
    if (!running_) return;
  }
  // Called outside the lock. It only posts the work, so Stop() can return before the drain has
  // ended.
  handler_->BeginStop();
}

bool Server::is_running() const {
  std::lock_guard lock(state_mutex_);
  return running_;
}

}  // namespace web
