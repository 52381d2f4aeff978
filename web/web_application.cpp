/*
 * Carries one session through its requests. HandleEvent checks the token and the page id, passes
 * the form to the active page and raises the event. Handlers only record what they want through
 * Show, Release, Terminate or SendFile, because the page whose handler is running must stay alive.
 * FinishRequest then switches pages, destroys the replaced ones and closes a terminated session.
 * RenderPage shows the result together with the queued alerts.
 */
#include "web/web_application.h"

#include <boost/algorithm/string/split.hpp>
#include "web/cookies.h"

#include "web/static_assets.h"

namespace web {
namespace {

// One pointer per thread, so worker threads can serve different sessions at the same time.
thread_local WebApplication* current_application = nullptr;

// Compares without stopping at the first difference, so the time taken does
// not tell how much of a guessed token was right.
bool SameToken(std::string_view a, std::string_view b) {
  // An empty token never matches, or a form without the field would pass for a session whose token
  // is empty.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Every piece between separators, empty ones too: an empty text is one empty piece.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  boost::algorithm::split(parts, text, [separator](char c) { return c == separator; });
  return parts;
}

}  // namespace

WebApplication* CurrentApplication() { return current_application; }

// Keeps the pointer it replaces, so scopes can be nested and the outer application is current
// again afterwards.
CurrentApplicationScope::CurrentApplicationScope(WebApplication* application) : previous_(current_application) {
  current_application = application;
}

CurrentApplicationScope::~CurrentApplicationScope() { current_application = previous_; }

WebApplication::WebApplication(std::string token, PageFactory main_page)
    : token_(std::move(token)), main_page_(std::move(main_page)) {}

WebApplication::~WebApplication() { Close(); }

// May run twice, after a termination and again from the destructor; the second run finds nothing
// left to destroy.
void WebApplication::Close() {
  // Pages may refer to the session data: they go first.
  pending_.reset();
  retired_.clear();
  active_.reset();
  data_.reset();
}

void WebApplication::set_client(std::string ip, std::string user_agent) {
  ip_ = std::move(ip);
  user_agent_ = std::move(user_agent);
}

std::vector<std::string> WebApplication::RequestCookies(std::string_view name) const {
  return CookieValuesIn(request_cookies_, name);
}

void WebApplication::SetCookie(std::string name, std::string value, std::chrono::seconds max_age) {
  cookies_.push_back(CookieAnswer{std::move(name), std::move(value), max_age});
}

void WebApplication::ShowMessage(std::string text) {
  // With a limit of 0 the subtraction below would wrap around.
  if (max_alerts_ == 0) return;
  // Makes room for one more even after the limit was lowered: with 10 queued and a limit of 4, the
  // oldest 7 go, and the new alert makes 4.
  if (alerts_.size() >= max_alerts_) alerts_.erase(alerts_.begin(), alerts_.end() - (max_alerts_ - 1));
  alerts_.push_back(std::move(text));
}

void WebApplication::Terminate(std::string message) {
  terminated_ = true;
  terminate_message_ = std::move(message);
}

void WebApplication::SendFile(std::string path, bool attachment, std::string content_type, std::string filename,
                              bool remove_when_opened) {
  file_ = FileAnswer{std::move(path), attachment, std::move(content_type), std::move(filename), remove_when_opened};
}

void WebApplication::Show(std::unique_ptr<Page> page) {
  if (!page) return;
  // The last page shown in a request wins; an earlier one stays alive until the request ends.
  if (pending_) retired_.push_back(std::move(pending_));
  pending_ = std::move(page);
}

// Releasing a page that is not active yet leaves the active one in place. A page that is neither,
// such as a retired one, is ignored.
void WebApplication::Release(Page& page) {
  if (&page == pending_.get()) {
    retired_.push_back(std::move(pending_));
  } else if (&page == active_.get()) {
    released_ = true;
  }
}

void WebApplication::ActivatePage(std::unique_ptr<Page> page) {
  if (active_) retired_.push_back(std::move(active_));
  active_ = std::move(page);
  // Each activation takes a new number, so a form rendered for an earlier page fails the page
  // check in HandleEvent.
  if (active_) active_->set_page_id(next_page_id_++);
}

Page& WebApplication::active_page() {
  if (!active_) ActivatePage(main_page_(*this));
  return *active_;
}

void WebApplication::FinishRequest() {
  // A page that was shown takes precedence over the return to the main page that Release asked
  // for.
  if (pending_) {
    ActivatePage(std::move(pending_));
  } else if (released_) {
    ActivatePage(main_page_(*this));
  }
  released_ = false;
  // A session keeps no request's cookies past it.
  std::string().swap(request_cookies_);
  // Released pages were still running their handler until now.
  retired_.clear();
  // Comes last, so that a page activated above is destroyed too.
  if (terminated_) Close();
}

EventOutcome WebApplication::HandleEvent(const FormValues& form) {
  // Drops a file that an earlier request left untaken, which would otherwise answer this one.
  file_.reset();
  if (!terminated_ && SameToken(form.GetOr(kTokenField, ""), token_)) {
    Page& page = active_page();
    std::vector<std::string> event = Split(form.GetOr(kEventField, ""), ':');
    // "save:click:3" means control "save", event "click" and argument "3". Split returns at least
    // one piece, so event[0] exists even for an empty field.
    const bool has_event = !event[0].empty() && event.size() >= 2;
    try {
      if (!form.IsValidText()) {
        ShowMessage(std::string(kInvalidTextAlert));
      } else if (form.GetOr(kPageField, "") == std::to_string(page.page_id())) {
        if (std::optional<std::string> refusal = page.CheckFieldLengths(form)) {
          ShowMessage(std::move(*refusal));
        } else {
          // Values are taken before the event is raised, so the handler sees what was submitted; a
          // form without an event still updates the controls.
          page.ReadForm(form);
          if (has_event) {
            if (Control* control = page.FindControl(event[0])) {
              control->Dispatch(event[1], std::vector<std::string>(event.begin() + 2, event.end()));
            }
          }
        }
      } else if (has_event && stale_event_handler_) {
        // A form of a page this session no longer shows (an older tab): its
        // controls' values are out of date and are not taken.
        stale_event_handler_(*this, event[0], event[1]);
      }
    } catch (...) {
      // Page switches and clean-up happen for a failed handler as well, before the caller sees the
      // exception.
      FinishRequest();
      throw;
    }
  }
  FinishRequest();
  // A termination outranks a file asked for in the same request. A refused token ends in
  // kShowPage, with nothing raised.
  if (terminated_) return EventOutcome::kTerminated;
  if (file_) return EventOutcome::kSendFile;
  return EventOutcome::kShowPage;
}

std::string WebApplication::RenderPage(std::string_view default_title) {
  Page& page = active_page();
  // Taken out before rendering, so an alert queued while the page renders waits for the next one.
  std::vector<std::string> alerts = std::move(alerts_);
  alerts_.clear();
  DocumentContext context;
  context.title = default_title;
  context.token = token_;
  context.page_id = page.page_id();
  context.alerts = &alerts;
  return page.RenderDocument(context);
}

std::optional<FileAnswer> WebApplication::TakeFileAnswer() {
  std::optional<FileAnswer> file = std::move(file_);
  // A moved-from optional still holds a value; the reset makes a second call return nothing.
  file_.reset();
  return file;
}

}  // namespace web
