#pragma once
// The framework's application object of one browser session: its active
// page, the alerts waiting to be shown, the client it talks to, and the
// application's own session data. Only the request thread currently serving
// the session touches it (the session list serialises a session's requests).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/form_values.h"
#include "web/page.h"

namespace web {

class WebApplication;

// Alerts a session keeps waiting for its next page.
inline constexpr std::size_t kDefaultMaxAlerts = 16;

// The alert that refuses a submit with a field that is no valid UTF-8 text
// or holds a NUL.
inline constexpr std::string_view kInvalidTextAlert = "输入包含无效字符";

using PageFactory = std::function<std::unique_ptr<Page>(WebApplication&)>;
// Runs an event sent from a page the session no longer shows (an older tab of
// the same browser); true when it was handled.
using StaleEventHandler = std::function<bool(WebApplication&, std::string_view control, std::string_view event)>;

// A file to answer the current request with (SendFile).
struct FileAnswer {
  std::string path;
  bool attachment = false;
  std::string content_type;  // empty: from the file's extension
  std::string filename;      // empty: the file's own name
  // The file is removed once the answer has it open: its bytes live as long
  // as the answer does, and no copy is left behind when it is dropped.
  bool remove_when_opened = false;
};

// A cookie to give the browser with the answer to the current request.
struct CookieAnswer {
  std::string name;
  std::string value;
  std::chrono::seconds max_age;
};

// What the server answers after an event.
enum class EventOutcome {
  kShowPage,    // 303 to the page
  kSendFile,    // the file of TakeFileAnswer()
  kTerminated,  // the session has ended; show its message
};

class WebApplication {
 public:
  WebApplication(std::string token, PageFactory main_page);
  ~WebApplication();
  WebApplication(const WebApplication&) = delete;
  WebApplication& operator=(const WebApplication&) = delete;

  // Client address of the current request, as the server sees it.
  const std::string& IP() const { return ip_; }
  const std::string& user_agent() const { return user_agent_; }

  // Queues a browser alert; several are shown in the order given. A session
  // keeps at most max_alerts() of them, the newest: a client that never
  // loads the page cannot pile them up.
  void ShowMessage(std::string text);
  void set_max_alerts(std::size_t max_alerts) { max_alerts_ = max_alerts; }
  std::size_t max_alerts() const { return max_alerts_; }
  // Ends the session once the current request is done; the browser is shown
  // `message`.
  void Terminate(std::string message);
  // Answers the current request with the bytes of the file at `path`,
  // streamed from disk (see FileAnswer for `remove_when_opened`).
  void SendFile(std::string path, bool attachment = false, std::string content_type = {}, std::string filename = {},
                bool remove_when_opened = false);

  // The values of the cookie `name` the current request carries (events only).
  std::vector<std::string> RequestCookies(std::string_view name) const;
  // Gives the browser cookie `name` with the answer to the current request
  // (events only); it is HttpOnly, and Secure over TLS.
  void SetCookie(std::string name, std::string value, std::chrono::seconds max_age);

  // Gives the session a new id and a new request token once the current
  // request is done (after a login, so an id known before it is worthless).
  // `account` is the signed-in account the session counts against (the
  // server caps the sessions of one account).
  void RenewSession(std::string account = {}) {
    renew_ = true;
    account_ = std::move(account);
  }
  // Signed in without a renewal (a session brought back by its resume
  // token): the account it counts against.
  void set_account(std::string account) { account_ = std::move(account); }
  const std::string& account() const { return account_; }

  // Makes `page` the page shown from now on; the page shown so far is
  // destroyed once the current request is done.
  void Show(std::unique_ptr<Page> page);
  // Destroys `page` once the current request is done; when nothing else was
  // shown the session goes back to its main page.
  void Release(Page& page);
  // The page the session shows (the main page until another is shown).
  Page& active_page();

  // The application's own object for this session (owned; destroyed with the
  // session, after the pages).
  template <typename T>
  T* data() const {
    return static_cast<T*>(data_.get());
  }
  void set_data(std::shared_ptr<void> data) { data_ = std::move(data); }

  // Events of pages the session no longer shows raise nothing unless this
  // handler takes them (page-independent navigation).
  void set_stale_event_handler(StaleEventHandler handler) { stale_event_handler_ = std::move(handler); }

  // --- used by the server ---
  const std::string& token() const { return token_; }
  void set_token(std::string token) { token_ = std::move(token); }
  bool TakeRenewRequest() { return std::exchange(renew_, false); }
  // The Cookie fields of the request being served, joined by "; ".
  void set_request_cookies(std::string cookies) { request_cookies_ = std::move(cookies); }
  std::vector<CookieAnswer> TakeCookies() { return std::exchange(cookies_, {}); }
  void set_client(std::string ip, std::string user_agent);
  // Runs the event of a submitted form: checks the token and that the form
  // belongs to the active page, takes the controls' values, raises the event.
  // A form with a field that is no valid text, or (on the active page) longer
  // than its bound, is refused whole with an alert: nothing is taken or raised.
  EventOutcome HandleEvent(const FormValues& form);
  // The active page as an HTML document; the alerts go with it, once.
  std::string RenderPage(std::string_view default_title);
  bool terminated() const { return terminated_; }
  const std::string& terminate_message() const { return terminate_message_; }
  std::optional<FileAnswer> TakeFileAnswer();
  // Destroys the pages and the session data (the session is over).
  void Close();

 private:
  void FinishRequest();
  void ActivatePage(std::unique_ptr<Page> page);

  std::string token_;
  PageFactory main_page_;
  std::string ip_;
  std::string user_agent_;
  std::shared_ptr<void> data_;
  std::unique_ptr<Page> active_;
  std::unique_ptr<Page> pending_;
  std::vector<std::unique_ptr<Page>> retired_;
  bool released_ = false;
  std::uint64_t next_page_id_ = 1;
  std::vector<std::string> alerts_;
  std::optional<FileAnswer> file_;
  bool terminated_ = false;
  std::string terminate_message_;
  bool renew_ = false;
  std::string account_;
  std::string request_cookies_;
  std::vector<CookieAnswer> cookies_;
  std::size_t max_alerts_ = kDefaultMaxAlerts;
  StaleEventHandler stale_event_handler_;
};

// The application object of the session the current thread is serving;
// nullptr outside a request.
WebApplication* CurrentApplication();

// Marks the current thread as serving `application` for its lifetime.
class CurrentApplicationScope {
 public:
  explicit CurrentApplicationScope(WebApplication* application);
  ~CurrentApplicationScope();
  CurrentApplicationScope(const CurrentApplicationScope&) = delete;
  CurrentApplicationScope& operator=(const CurrentApplicationScope&) = delete;

 private:
  WebApplication* previous_;
};

}  // namespace web
