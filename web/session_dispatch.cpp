#include "web/session_dispatch.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "web/cookies.h"
#include "web/file_response.h"
#include "web/form_values.h"
#include "web/message_page.h"
#include "web/responses.h"
#include "web/static_assets.h"

namespace web {
namespace {

namespace http = boost::beast::http;

bool IsMultipart(const HttpRequest& request) {
  std::string type = HeaderText(request, http::field::content_type);
  return type.rfind("multipart/form-data", 0) == 0;
}

FormValues EventForm(const HttpRequest& request) {
  return IsMultipart(request) ? FormValues{} : FormValues::Parse(request.body());
}

void Send(Responder& responder, SessionDispatch::EventAnswer answer) {
  std::visit([&responder](auto& response) { Send(responder, std::move(response)); }, answer);
}

// Whatever escapes the work is logged and answered without any detail:
// messages of the database or the system stay on the server.
template <typename Work>
SessionDispatch::EventAnswer Made(const IncomingRequest& request, Work work) {
  try {
    return work();
  } catch (const std::exception& error) {
    spdlog::error("{} {}: {}", std::string(request.message.method_string()), std::string(PathOf(request.message)),
                  error.what());
  } catch (...) {
    spdlog::error("{} {}: unknown exception", std::string(request.message.method_string()),
                  std::string(PathOf(request.message)));
  }
  return ErrorPage(HttpStatus::internal_server_error);
}

template <typename Work>
void Answer(Responder& responder, const IncomingRequest& request, Work work) {
  Send(responder, Made(request, std::move(work)));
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
      resume_(options_.resumer) {
  if (options_.start_token_key.empty()) return;
  const auto lifetime = std::max(std::chrono::seconds(1),
                                 std::chrono::duration_cast<std::chrono::seconds>(sessions_.timeout()));
  // A start page's token lasts as a session would: a form left open longer
  // would have lost its session too.
  start_page_ = std::make_unique<StartPage>(StartTokens(options_.start_token_key, lifetime),
                                            [this] { return NewApplication(nullptr); }, options_.title);
}

void SessionDispatch::Dispatch(IncomingRequest request, std::shared_ptr<Responder> responder, bool is_event) {
  std::shared_ptr<Session> session = sessions_.FindAny(CookieValues(request.message, kSessionCookie));
  if (!session) return DispatchSessionless(std::move(request), std::move(responder), is_event);
  const std::size_t before = session->queued.fetch_add(1);
  if (before >= options_.max_session_queue) {
    session->queued.fetch_sub(1);
    return Refuse(*responder, RefusalKind::kSessionQueueFull);
  }
  // Nothing of the session waits or runs: it cannot overtake an earlier request.
  if (before == 0 && !is_event && TryViewHere(*session, request, *responder)) return;
  auto job = [this, session, request = std::move(request), responder, is_event] {
    ServeSession(*session, request, *responder, is_event);
  };
  if (!pool_.TryPost(*session->serial, std::move(job))) {
    session->queued.fetch_sub(1);
    Refuse(*responder, RefusalKind::kWorkersFull);
  }
}

void SessionDispatch::DispatchSessionless(IncomingRequest request, std::shared_ptr<Responder> responder,
                                          bool is_event) {
  std::function<void()> job;
  if (is_event) {
    // An event of no session creates nothing, unless it comes from the start
    // page; the browser reloads the page.
    if (!start_page_ || !StartPage::HasBinding(request.message)) return Send(*responder, RedirectToPage());
    job = [this, request = std::move(request), responder] { StartWithEvent(request, *responder); };
  } else if (start_page_ && CookieValue(request.message, kResumeCookie).empty()) {
    // The shared document and one signature: cheap enough for this thread.
    return Answer(*responder, request, [&] { return start_page_->Show(request.message, request.secure); });
  } else {
    job = [this, request = std::move(request), responder] { StartSession(request, *responder); };
  }
  if (!pool_.TryPost(std::move(job))) Refuse(*responder, RefusalKind::kWorkersFull);
}

bool SessionDispatch::TryViewHere(Session& session, const IncomingRequest& request, Responder& responder) {
  if (!options_.views_wait_on_nothing || !options_.views_wait_on_nothing()) return false;
  // Held by a request under way or by a sweep: that one goes first, on a worker.
  std::unique_lock lock(session.mutex, std::try_to_lock);
  if (!lock.owns_lock() || resume_.CheckDue(session)) return false;
  EventAnswer answer = Made(request, [&] { return ShowPageLocked(session, request, false); });
  lock.unlock();
  // Done before its answer goes out, as on a worker (see ServeSession).
  session.queued.fetch_sub(1);
  Send(responder, std::move(answer));
  return true;
}

void SessionDispatch::Refuse(Responder& responder, RefusalKind why) {
  metrics_.refusals[static_cast<std::size_t>(why)].Add();
  Send(responder, ErrorPage(HttpStatus::service_unavailable));
}

std::unique_ptr<WebApplication> SessionDispatch::NewApplication(const IncomingRequest* request, std::string token) {
  auto app = std::make_unique<WebApplication>(token.empty() ? SessionList::NewSecret() : std::move(token), main_page_);
  app->set_max_alerts(options_.max_session_alerts);
  if (request) app->set_client(request->client_address, HeaderText(request->message, http::field::user_agent));
  if (on_new_session_) {
    CurrentApplicationScope scope(app.get());
    on_new_session_(*app);
  }
  return app;
}

void SessionDispatch::StartSession(const IncomingRequest& request, Responder& responder) {
  Answer(responder, request, [&] {
    std::unique_ptr<WebApplication> app = NewApplication(&request);
    std::string token;
    std::vector<std::string> cookies;
    bool resumed = false;
    if (on_new_session_) {
      CurrentApplicationScope scope(app.get());
      resumed = resume_.TryResume(request.message, request.secure, *app, token, cookies);
    }
    if (!resumed && start_page_) {
      // A resume token that is no longer good: the start page, no session.
      HttpResponse response = start_page_->Show(request.message, request.secure);
      for (const std::string& cookie : cookies) response.insert(http::field::set_cookie, cookie);
      return response;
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

void SessionDispatch::StartWithEvent(const IncomingRequest& request, Responder& responder) {
  Answer(responder, request, [&]() -> EventAnswer {
    const FormValues form = EventForm(request.message);
    // Refused as an event with a wrong token is: nothing happens, the page again.
    if (!start_page_->Accepts(request.message, form)) return RedirectToPage();
    // The session takes the page's token as its own, so that the page the
    // browser holds stays good until it loads the next one.
    std::shared_ptr<Session> session = sessions_.Add(NewApplication(&request, form.GetOr(kTokenField, "")),
                                                     request.client_address, pool_.NewSerial(), true);
    struct Served {
      Session& session;
      ~Served() { session.queued.fetch_sub(1); }
    } served{*session};
    spdlog::debug("session started by an event for {} (peer {})", request.client_address, request.peer_address);
    return TakeEvent(*session, request, form, true);
  });
}

void SessionDispatch::ServeSession(Session& session, const IncomingRequest& request, Responder& responder,
                                   bool is_event) {
  EventAnswer answer = Made(request, [&]() -> EventAnswer {
    if (is_event) return TakeEvent(session, request, EventForm(request.message));
    return ShowPage(session, request, false);
  });
  // The request is done before its answer goes out: the browser may send
  // its next one the moment it has this answer, and that one must not find
  // the session still serving (an idle session would then live on).
  session.queued.fetch_sub(1);
  Send(responder, std::move(answer));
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

SessionDispatch::EventAnswer SessionDispatch::TakeEvent(Session& session, const IncomingRequest& request,
                                                        const FormValues& form, bool new_session) {
  std::lock_guard lock(session.mutex);
  WebApplication& app = *session.application;
  if (!resume_.StillLive(session)) return EndLoggedOutElsewhere(session, request);
  if (app.terminated()) return RedirectToPage();
  app.set_client(request.client_address, HeaderText(request.message, http::field::user_agent));
  app.set_request_cookies(CookieHeader(request.message));
  EventOutcome outcome;
  {
    CurrentApplicationScope scope(&app);
    outcome = app.HandleEvent(form);
  }
  std::vector<std::string> cookies;
  bool renewed = false;
  if (outcome == EventOutcome::kTerminated) {
    spdlog::info("session ended by its user at {}", request.client_address);
    resume_.LoggedOut(session, request.secure, cookies);
  } else if (app.TakeRenewRequest()) {
    // A renewal follows a sign-in: the session is no longer anonymous.
    renewed = true;
    app.set_token(SessionList::NewSecret());
    cookies.push_back(SessionCookie(sessions_.Renew(session), request.secure));
    EndPushedOut(sessions_.MarkSignedIn(session, app.account()));
    resume_.SignedIn(session, request.secure, cookies);
  }
  // Only this thread changes the id (Renew, above).
  if (new_session && !renewed) cookies.push_back(SessionCookie(session.id, request.secure));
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
