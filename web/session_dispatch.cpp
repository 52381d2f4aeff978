#include "web/session_dispatch.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "web/cookies.h"
#include "web/file_response.h"
#include "web/form_values.h"
#include "web/message_page.h"
#include "web/responses.h"

namespace web {
namespace {

namespace http = boost::beast::http;

bool IsMultipart(const HttpRequest& request) {
  std::string type = HeaderText(request, http::field::content_type);
  return type.rfind("multipart/form-data", 0) == 0;
}

void Send(Responder& responder, SessionDispatch::EventAnswer answer) {
  std::visit([&responder](auto& response) { Send(responder, std::move(response)); }, answer);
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

}  // namespace

SessionDispatch::SessionDispatch(SessionDispatchOptions options, SessionList& sessions, WorkerPool& pool,
                                 Metrics& metrics, PageFactory main_page, NewSessionHook on_new_session)
    : options_(std::move(options)),
      sessions_(sessions),
      pool_(pool),
      metrics_(metrics),
      main_page_(std::move(main_page)),
      on_new_session_(std::move(on_new_session)),
      resume_(options_.resumer) {}

void SessionDispatch::Dispatch(IncomingRequest request, std::shared_ptr<Responder> responder, bool is_event) {
  std::shared_ptr<Session> session = sessions_.FindAny(CookieValues(request.message, kSessionCookie));
  if (!session) {
    // An event of no session creates nothing; the browser reloads the page.
    if (is_event) return Send(*responder, RedirectToPage());
    auto job = [this, request = std::move(request), responder] { StartSession(request, *responder); };
    if (!pool_.TryPost(std::move(job))) Refuse(*responder, RefusalKind::kWorkersFull);
    return;
  }
  const std::size_t before = session->queued.fetch_add(1);
  if (before >= options_.max_session_queue) {
    session->queued.fetch_sub(1);
    return Refuse(*responder, RefusalKind::kSessionQueueFull);
  }
  // Nothing of the session waits or runs: it cannot overtake an earlier request.
  if (before == 0 && !is_event && TryViewHere(*session, request, *responder)) {
    session->queued.fetch_sub(1);
    return;
  }
  auto job = [this, session, request = std::move(request), responder, is_event] {
    ServeSession(*session, request, *responder, is_event);
    session->queued.fetch_sub(1);
  };
  if (!pool_.TryPost(*session->serial, std::move(job))) {
    session->queued.fetch_sub(1);
    Refuse(*responder, RefusalKind::kWorkersFull);
  }
}

bool SessionDispatch::TryViewHere(Session& session, const IncomingRequest& request, Responder& responder) {
  if (!options_.views_wait_on_nothing || !options_.views_wait_on_nothing()) return false;
  // Held by a request under way or by a sweep: that one goes first, on a worker.
  std::unique_lock lock(session.mutex, std::try_to_lock);
  if (!lock.owns_lock() || resume_.CheckDue(session)) return false;
  Answer(responder, request, [&] { return ShowPageLocked(session, request, false); });
  return true;
}

void SessionDispatch::Refuse(Responder& responder, RefusalKind why) {
  metrics_.refusals[static_cast<std::size_t>(why)].Add();
  Send(responder, ErrorPage(HttpStatus::service_unavailable));
}

void SessionDispatch::StartSession(const IncomingRequest& request, Responder& responder) {
  Answer(responder, request, [&] {
    auto app = std::make_unique<WebApplication>(SessionList::NewSecret(), main_page_);
    app->set_max_alerts(options_.max_session_alerts);
    app->set_client(request.client_address, HeaderText(request.message, http::field::user_agent));
    std::string token;
    std::vector<std::string> cookies;
    bool resumed = false;
    if (on_new_session_) {
      CurrentApplicationScope scope(app.get());
      on_new_session_(*app);
      resumed = resume_.TryResume(request.message, request.secure, *app, token, cookies);
    }
    std::shared_ptr<Session> session = sessions_.Add(std::move(app), request.client_address, pool_.NewSerial());
    if (resumed) {
      EndPushedOut(sessions_.MarkSignedIn(*session, session->application->account()));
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

void SessionDispatch::ServeSession(Session& session, const IncomingRequest& request, Responder& responder,
                                   bool is_event) {
  Answer(responder, request, [&]() -> EventAnswer {
    if (is_event) return TakeEvent(session, request);
    return ShowPage(session, request, false);
  });
}

HttpResponse SessionDispatch::ShowPage(Session& session, const IncomingRequest& request, bool new_session) {
  std::lock_guard lock(session.mutex);
  return ShowPageLocked(session, request, new_session);
}

HttpResponse SessionDispatch::ShowPageLocked(Session& session, const IncomingRequest& request, bool new_session) {
  WebApplication& app = *session.application;
  if (!resume_.StillLive(session)) return EndLoggedOutElsewhere(session, request);
  if (app.terminated()) {
    // The ended session shows its message once; the next request starts anew.
    HttpResponse response = HtmlPage(MessageDocument(options_.title, app.terminate_message(), false));
    response.insert(http::field::set_cookie, ClearedSessionCookie(request.secure));
    sessions_.Remove(session);
    return response;
  }
  app.set_client(request.client_address, HeaderText(request.message, http::field::user_agent));
  CurrentApplicationScope scope(&app);
  HttpResponse response = HtmlPage(app.RenderPage(options_.title));
  if (new_session) response.insert(http::field::set_cookie, SessionCookie(session.id, request.secure));
  sessions_.Touch(session);
  return response;
}

SessionDispatch::EventAnswer SessionDispatch::TakeEvent(Session& session, const IncomingRequest& request) {
  std::lock_guard lock(session.mutex);
  WebApplication& app = *session.application;
  if (!resume_.StillLive(session)) return EndLoggedOutElsewhere(session, request);
  if (app.terminated()) return RedirectToPage();
  app.set_client(request.client_address, HeaderText(request.message, http::field::user_agent));
  app.set_request_cookies(CookieHeader(request.message));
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
    cookies.push_back(SessionCookie(sessions_.Renew(session), request.secure));
    EndPushedOut(sessions_.MarkSignedIn(session, app.account()));
    resume_.SignedIn(session, request.secure, cookies);
  }
  sessions_.Touch(session);
  for (const CookieAnswer& lasting : app.TakeCookies()) {
    cookies.push_back(LastingCookie(lasting.name, lasting.value, lasting.max_age.count(), request.secure));
  }
  auto with_cookies = [&cookies](auto response) {
    for (const std::string& set_cookie : cookies) response.insert(http::field::set_cookie, set_cookie);
    return response;
  };
  if (outcome == EventOutcome::kSendFile) return with_cookies(FileResponse(*app.TakeFileAnswer(), app.user_agent()));
  return with_cookies(RedirectToPage());
}

void SessionDispatch::EndPushedOut(const std::vector<std::shared_ptr<Session>>& pushed_out) {
  for (const std::shared_ptr<Session>& gone : pushed_out) {
    auto end = [this, gone] {
      try {
        resume_.Ended(*gone);
      } catch (const std::exception& error) {
        // The token then ends when it has gone unused for the time-out.
        spdlog::warn("the resume token of a session pushed out could not be ended: {}", error.what());
      }
    };
    std::unique_lock idle(gone->mutex, std::try_to_lock);
    if (idle.owns_lock()) {
      end();
      continue;
    }
    // Serving a request: its token ends once that request is done.
    auto later = [gone, end] {
      std::lock_guard lock(gone->mutex);
      end();
    };
    bool posted = gone->serial ? pool_.TryPost(*gone->serial, later) : pool_.TryPost(later);
    if (!posted) spdlog::warn("the resume token of a session pushed out stays until its time-out: the pool is full");
  }
}

// The session ends here too, and the browser starts again at the login page.
HttpResponse SessionDispatch::EndLoggedOutElsewhere(Session& session, const IncomingRequest& request) {
  sessions_.Remove(session);
  HttpResponse response = RedirectToPage();
  response.insert(http::field::set_cookie, ClearedSessionCookie(request.secure));
  response.insert(http::field::set_cookie, ClearedResumeCookie(request.secure));
  return response;
}

}  // namespace web
