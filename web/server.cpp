#include "web/server.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <condition_variable>
#include <exception>
#include <stdexcept>
#include <vector>

#include "web/form_values.h"
#include "web/http_listener.h"
#include "web/message_page.h"
#include "web/session_resume.h"
#include "web/static_assets.h"
#include "web/worker_pool.h"

namespace web {
namespace {

namespace http = boost::beast::http;

constexpr std::string_view kHtmlType = "text/html; charset=utf-8";
constexpr std::string_view kBareBenchPath = "/bench/bare";
constexpr std::string_view kHealthPath = "/healthz";
// Pages run only our own script and style sheet; inline style attributes
// carry the designed positions.
constexpr std::string_view kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "form-action 'self'; frame-ancestors 'none'; base-uri 'none'";
constexpr auto kDrainPoll = std::chrono::milliseconds(20);

void AddSecurityHeaders(HttpResponse& response) {
  response.set("X-Content-Type-Options", "nosniff");
  response.set("X-Frame-Options", "DENY");
  response.set("Referrer-Policy", "same-origin");
}

HttpResponse WithSecurityHeaders(HttpResponse response) {
  AddSecurityHeaders(response);
  return response;
}

HttpResponse HtmlPage(std::string body) {
  HttpResponse response{http::status::ok, 11};
  response.set(http::field::content_type, std::string(kHtmlType));
  response.set(http::field::cache_control, "no-store");
  response.set("Content-Security-Policy", std::string(kPagePolicy));
  response.body() = std::move(body);
  return response;
}

HttpResponse PlainText(HttpStatus status, std::string body) {
  HttpResponse response{status, 11};
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.set(http::field::cache_control, "no-store");
  response.body() = std::move(body);
  return response;
}

HttpResponse RedirectToPage() {
  HttpResponse response{http::status::see_other, 11};
  response.set(http::field::location, "/");
  response.set(http::field::cache_control, "no-store");
  return response;
}

HttpResponse StaticAsset(std::string_view content, std::string_view type) {
  HttpResponse response{http::status::ok, 11};
  response.set(http::field::content_type, std::string(type));
  response.set(http::field::cache_control, "public, max-age=86400");
  response.body() = std::string(content);
  return response;
}

std::string_view PathOf(const HttpRequest& request) {
  std::string_view target(request.target().data(), request.target().size());
  return target.substr(0, target.find('?'));
}

std::string HeaderText(const HttpRequest& request, http::field field) {
  auto it = request.find(field);
  return it == request.end() ? std::string{} : std::string(it->value());
}

bool IsMultipart(const HttpRequest& request) {
  std::string type = HeaderText(request, http::field::content_type);
  return type.rfind("multipart/form-data", 0) == 0;
}

}  // namespace

// Routes the requests and runs the session work on the worker pool.
class Server::Handler {
 public:
  Handler(Server& owner, PageFactory main_page, NewSessionHook on_new_session)
      : owner_(owner),
        options_(owner.options_),
        main_page_(std::move(main_page)),
        on_new_session_(std::move(on_new_session)),
        resume_(options_.resumer),
        listener_(ListenerFrom(options_), [this](IncomingRequest request, std::shared_ptr<Responder> responder) {
          Route(std::move(request), std::move(responder));
        },
                  [](HttpStatus status) { return WithSecurityHeaders(ErrorPage(status)); }),
        pool_(options_.worker_threads, options_.max_queued_requests),
        sweep_timer_(listener_.io_context()),
        drain_timer_(listener_.io_context()) {}

  int Bind() { return listener_.Bind(); }

  void Run() {
    ScheduleSweep();
    listener_.Run();
    // Requests still running finish (their answers go nowhere); waiting ones are dropped.
    pool_.Stop();
  }

  void BeginStop() {
    stopping_ = true;
    boost::asio::post(listener_.io_context(), [this] {
      sweep_timer_.cancel();
      listener_.StopAccepting();
      drain_deadline_ = std::chrono::steady_clock::now() + options_.drain_timeout;
      WaitForDrain();
    });
  }

 private:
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

  // ---- on an I/O thread: nothing here may block ----

  void Route(IncomingRequest request, std::shared_ptr<Responder> responder) {
    ClientOrigin origin = options_.trusted_proxies.Resolve(request.message, request.peer_address);
    request.client_address = std::move(origin.address);
    request.secure = origin.secure;
    std::string_view path = PathOf(request.message);
    http::verb method = request.message.method();
    if (path == kStyleSheetPath || path == kScriptPath) {
      if (method != http::verb::get) return Send(*responder, ErrorPage(HttpStatus::method_not_allowed));
      bool css = path == kStyleSheetPath;
      return Send(*responder, StaticAsset(css ? StyleSheet() : Script(),
                                          css ? "text/css; charset=utf-8" : "text/javascript; charset=utf-8"));
    }
    if (path == "/") {
      if (method != http::verb::get) return Send(*responder, ErrorPage(HttpStatus::method_not_allowed));
      return ToSession(std::move(request), std::move(responder), false);
    }
    if (path == kEventPath) {
      if (method != http::verb::post) return Send(*responder, ErrorPage(HttpStatus::method_not_allowed));
      return ToSession(std::move(request), std::move(responder), true);
    }
    if (path == kHealthPath) {
      if (method != http::verb::get) return Send(*responder, ErrorPage(HttpStatus::method_not_allowed));
      return Health(std::move(responder));
    }
    if (options_.bench_routes && path == kBareBenchPath) return BareBench(std::move(responder));
    Send(*responder, ErrorPage(HttpStatus::not_found));
  }

  // No session: a probe every few seconds must not fill the session list.
  void Health(std::shared_ptr<Responder> responder) {
    auto unavailable = [] { return PlainText(HttpStatus::service_unavailable, "unavailable\n"); };
    // A stopping server tells the balancer to send no more.
    if (stopping_.load()) return Send(*responder, unavailable());
    auto job = [this, responder, unavailable] {
      bool healthy = false;
      try {
        healthy = !options_.health_check || options_.health_check();
      } catch (const std::exception& error) {
        spdlog::warn("health check failed: {}", error.what());
      } catch (...) {
        spdlog::warn("health check failed: unknown exception");
      }
      Send(*responder, healthy && !stopping_.load() ? PlainText(HttpStatus::ok, "ok\n") : unavailable());
    };
    if (!pool_.TryPost(std::move(job))) Send(*responder, unavailable());
  }

  void ToSession(IncomingRequest request, std::shared_ptr<Responder> responder, bool is_event) {
    std::string id = CookieValue(request.message, kSessionCookie);
    std::shared_ptr<Session> session = id.empty() ? nullptr : owner_.sessions_.Find(id);
    if (!session) {
      // An event of no session creates nothing; the browser reloads the page.
      if (is_event) return Send(*responder, RedirectToPage());
      auto job = [this, request = std::move(request), responder] { StartSession(request, *responder); };
      if (!pool_.TryPost(std::move(job))) Send(*responder, ErrorPage(HttpStatus::service_unavailable));
      return;
    }
    if (session->queued.fetch_add(1) >= options_.max_session_queue) {
      session->queued.fetch_sub(1);
      return Send(*responder, ErrorPage(HttpStatus::service_unavailable));
    }
    auto job = [this, session, request = std::move(request), responder, is_event] {
      ServeSession(*session, request, *responder, is_event);
      session->queued.fetch_sub(1);
    };
    if (!pool_.TryPost(*session->serial, std::move(job))) {
      session->queued.fetch_sub(1);
      Send(*responder, ErrorPage(HttpStatus::service_unavailable));
    }
  }

  void BareBench(std::shared_ptr<Responder> responder) {
    auto job = [this, responder] {
      Send(*responder, HtmlPage(MessageDocument(options_.title, "bench", false)));
    };
    if (!pool_.TryPost(std::move(job))) Send(*responder, ErrorPage(HttpStatus::service_unavailable));
  }

  // ---- on a worker thread ----

  void StartSession(const IncomingRequest& request, Responder& responder) {
    Answer(responder, request, [&] {
      auto app = std::make_unique<WebApplication>(SessionList::NewSecret(), main_page_);
      app->set_client(request.client_address, HeaderText(request.message, http::field::user_agent));
      std::string token;
      std::vector<std::string> cookies;
      bool resumed = false;
      if (on_new_session_) {
        CurrentApplicationScope scope(app.get());
        on_new_session_(*app);
        resumed = resume_.TryResume(request.message, request.secure, *app, token, cookies);
      }
      std::shared_ptr<Session> session =
          owner_.sessions_.Add(std::move(app), request.client_address, pool_.NewSerial());
      if (resumed) {
        owner_.sessions_.MarkSignedIn(*session);
        std::lock_guard lock(session->mutex);
        session->resume_token = std::move(token);
        session->resume_checked = std::chrono::steady_clock::now();
      }
      spdlog::debug("session {} for {} (peer {})", resumed ? "resumed" : "started", request.client_address,
                    request.peer_address);
      HttpResponse response = ShowPage(*session, request, true);
      for (const std::string& cookie : cookies) response.insert(http::field::set_cookie, cookie);
      return response;
    });
  }

  void ServeSession(Session& session, const IncomingRequest& request, Responder& responder, bool is_event) {
    Answer(responder, request, [&] { return is_event ? TakeEvent(session, request) : ShowPage(session, request, false); });
  }

  // Whatever escapes the work is logged and answered without any detail:
  // messages of the database or the system stay on the server.
  template <typename Work>
  void Answer(Responder& responder, const IncomingRequest& request, Work work) {
    try {
      Send(responder, work());
    } catch (const std::exception& error) {
      spdlog::error("{} {}: {}", std::string(request.message.method_string()), std::string(PathOf(request.message)),
                    error.what());
      Send(responder, ErrorPage(HttpStatus::internal_server_error));
    } catch (...) {
      spdlog::error("{} {}: unknown exception", std::string(request.message.method_string()),
                    std::string(PathOf(request.message)));
      Send(responder, ErrorPage(HttpStatus::internal_server_error));
    }
  }

  HttpResponse ShowPage(Session& session, const IncomingRequest& request, bool new_session) {
    std::lock_guard lock(session.mutex);
    WebApplication& app = *session.application;
    if (!resume_.StillLive(session)) return EndLoggedOutElsewhere(session, request);
    if (app.terminated()) {
      // The ended session shows its message once; the next request starts anew.
      HttpResponse response = HtmlPage(MessageDocument(options_.title, app.terminate_message(), false));
      response.insert(http::field::set_cookie, ClearedSessionCookie(request.secure));
      owner_.sessions_.Remove(session);
      return response;
    }
    app.set_client(request.client_address, HeaderText(request.message, http::field::user_agent));
    CurrentApplicationScope scope(&app);
    HttpResponse response = HtmlPage(app.RenderPage(options_.title));
    if (new_session) response.insert(http::field::set_cookie, SessionCookie(session.id, request.secure));
    owner_.sessions_.Touch(session);
    return response;
  }

  HttpResponse TakeEvent(Session& session, const IncomingRequest& request) {
    std::lock_guard lock(session.mutex);
    WebApplication& app = *session.application;
    if (!resume_.StillLive(session)) return EndLoggedOutElsewhere(session, request);
    if (app.terminated()) return RedirectToPage();
    app.set_client(request.client_address, HeaderText(request.message, http::field::user_agent));
    FormValues form = IsMultipart(request.message) ? FormValues{} : FormValues::Parse(request.message.body());
    EventOutcome outcome;
    {
      CurrentApplicationScope scope(&app);
      outcome = app.HandleEvent(form);
    }
    std::vector<std::string> cookies;
    if (outcome == EventOutcome::kTerminated) {
      spdlog::info("session ended by its user at {}", request.client_address);
      resume_.LoggedOut(session, request.secure, cookies);
    } else if (app.TakeRenewRequest()) {
      // A renewal follows a sign-in: the session is no longer anonymous.
      app.set_token(SessionList::NewSecret());
      cookies.push_back(SessionCookie(owner_.sessions_.Renew(session), request.secure));
      owner_.sessions_.MarkSignedIn(session);
      resume_.SignedIn(session, request.secure, cookies);
    }
    owner_.sessions_.Touch(session);
    HttpResponse response =
        outcome == EventOutcome::kSendFile ? FileResponse(*app.TakeFileAnswer(), app.user_agent()) : RedirectToPage();
    for (const std::string& cookie : cookies) response.insert(http::field::set_cookie, cookie);
    return response;
  }

  // Its resume token was ended by a logout on another process: the session
  // ends here too, and the browser starts again at the login page.
  HttpResponse EndLoggedOutElsewhere(Session& session, const IncomingRequest& request) {
    owner_.sessions_.Remove(session);
    HttpResponse response = RedirectToPage();
    response.insert(http::field::set_cookie, ClearedSessionCookie(request.secure));
    response.insert(http::field::set_cookie, ClearedResumeCookie(request.secure));
    return response;
  }

  // ---- any thread ----

  static void Send(Responder& responder, HttpResponse response) {
    AddSecurityHeaders(response);
    responder.Send(std::move(response));
  }

  // ---- on an I/O thread ----

  void ScheduleSweep() {
    auto interval = std::clamp<std::chrono::milliseconds>(owner_.sessions_.timeout() / 2, std::chrono::seconds(1),
                                                          std::chrono::seconds(60));
    sweep_timer_.expires_after(interval);
    sweep_timer_.async_wait([this](boost::system::error_code ec) {
      if (ec) return;
      // Ended sessions destroy their pages and data: worker work. A full
      // pool skips a round.
      pool_.TryPost([this] {
        std::size_t removed = owner_.sessions_.Sweep();
        if (removed > 0) spdlog::info("{} idle session(s) ended", removed);
      });
      ScheduleSweep();
    });
  }

  void WaitForDrain() {
    // Under way until its answer is written in full: a long download is not cut.
    bool drained = pool_.pending() == 0 && listener_.in_flight() == 0;
    if (drained || std::chrono::steady_clock::now() >= drain_deadline_) {
      listener_.Stop();
      return;
    }
    drain_timer_.expires_after(kDrainPoll);
    drain_timer_.async_wait([this](boost::system::error_code) { WaitForDrain(); });
  }

  Server& owner_;
  const ServerOptions& options_;
  PageFactory main_page_;
  NewSessionHook on_new_session_;
  SessionResume resume_;
  // The pool is declared after the listener so that it stops first: its jobs
  // hand their answers to the listener's connections.
  HttpListener listener_;
  WorkerPool pool_;
  boost::asio::steady_timer sweep_timer_;
  boost::asio::steady_timer drain_timer_;
  std::chrono::steady_clock::time_point drain_deadline_;
  std::atomic<bool> stopping_{false};
};

Server::Server(ServerOptions options, PageFactory main_page, NewSessionHook on_new_session)
    : options_(std::move(options)),
      sessions_(SessionLimits{options_.session_timeout, options_.max_anonymous_sessions,
                              options_.max_anonymous_sessions_per_address}),
      handler_(std::make_unique<Handler>(*this, std::move(main_page), std::move(on_new_session))) {}

Server::~Server() {
  Stop();
  {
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
  handler_->BeginStop();
}

bool Server::is_running() const {
  std::lock_guard lock(state_mutex_);
  return running_;
}

}  // namespace web
