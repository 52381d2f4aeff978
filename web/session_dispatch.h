#pragma once
// Hands the page and event requests to their sessions: finds the session of
// the cookie (or starts one for a page request), queues the request behind
// the session's others on the worker pool, and there renders the page or
// takes the event.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "web/http_message.h"
#include "web/metrics.h"
#include "web/session_list.h"
#include "web/session_resume.h"
#include "web/session_resumer.h"
#include "web/start_page.h"
#include "web/web_application.h"
#include "web/worker_pool.h"

namespace web {

// Called for every new session before its first page is shown; it sets the
// application's session data. An exception stops the session from being
// created and reaches the browser as an error page.
using NewSessionHook = std::function<void(WebApplication&)>;

struct SessionDispatchOptions {
  std::string title;  // of pages that set none
  std::size_t max_session_queue = 8;  // requests of one session waiting or running; past it, 503
  std::size_t max_session_alerts = kDefaultMaxAlerts;  // alerts one session keeps for its next page (the newest)
  std::shared_ptr<SessionResumer> resumer;  // none: a session lives and ends with its process
  // Signs the tokens of the main page shown to browsers without a session
  // (StartTokens::kKeyBytes bytes): such a visit then makes no session, its
  // first event does. Empty: every page request of no session starts one.
  std::string start_token_key;
  // While this returns true, a page view of a session with nothing else
  // under way may be served on the I/O thread that read it, without the
  // hand-off to a worker and back: the page's work waits on nothing then
  // (see ServerOptions::views_wait_on_nothing). Unset: every view goes to a
  // worker.
  std::function<bool()> views_wait_on_nothing;
};

class SessionDispatch {
 public:
  SessionDispatch(SessionDispatchOptions options, SessionList& sessions, WorkerPool& pool, Metrics& metrics,
                  PageFactory main_page, NewSessionHook on_new_session);

  // What an event answers: the page, or the file the event sends.
  using EventAnswer = std::variant<HttpResponse, HttpFileResponse>;

  // On an I/O thread: never blocks. `is_event` for POST of the event path.
  void Dispatch(IncomingRequest request, std::shared_ptr<Responder> responder, bool is_event);

 private:
  // A request of no session; `is_event` as for Dispatch.
  void DispatchSessionless(IncomingRequest request, std::shared_ptr<Responder> responder, bool is_event);
  // On an I/O thread: serves the view here when the session is free and the
  // view waits on nothing, and takes it off the session's count; false when
  // it must go to a worker (the count then stays).
  bool TryViewHere(Session& session, const IncomingRequest& request, Responder& responder);

  // ---- on a worker thread ----
  // A fresh application for a new session of `request` (none: no client
  // yet), its hook run; its request token is `token`, or a new one.
  std::unique_ptr<WebApplication> NewApplication(const IncomingRequest* request, std::string token = {});
  void StartSession(const IncomingRequest& request, Responder& responder);
  // The first event of the start page: its token checked, a session for it.
  void StartWithEvent(const IncomingRequest& request, Responder& responder);
  // Serves one queued request of the session and takes it off the
  // session's count (`queued`) before the answer is sent.
  void ServeSession(Session& session, const IncomingRequest& request, Responder& responder, bool is_event);
  HttpResponse ShowPage(Session& session, const IncomingRequest& request, bool new_session);
  // The same with the session's mutex held by the caller.
  HttpResponse ShowPageLocked(Session& session, const IncomingRequest& request, bool new_session);
  // `new_session`: the session was made for this event; its cookie goes with the answer.
  EventAnswer TakeEvent(Session& session, const IncomingRequest& request, const FormValues& form,
                        bool new_session = false);
  // The sessions a sign-in pushed out over the caps: their resume tokens end.
  void EndPushedOut(const std::vector<std::shared_ptr<Session>>& pushed_out);
  // Its resume token was ended by a logout on another process.
  HttpResponse EndLoggedOutElsewhere(Session& session, const IncomingRequest& request);
  // On any thread: the 503 of a full pool or session queue, counted.
  void Refuse(Responder& responder, RefusalKind why);

  SessionDispatchOptions options_;
  SessionList& sessions_;
  WorkerPool& pool_;
  Metrics& metrics_;
  PageFactory main_page_;
  NewSessionHook on_new_session_;
  SessionResume resume_;
  std::unique_ptr<StartPage> start_page_;  // none without a start token key
};

}  // namespace web
