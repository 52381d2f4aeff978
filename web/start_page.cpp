/*
 * Serves the main page to browsers without a session. The page is rendered once around a random
 * marker and kept as the text before and after it, so a later visit costs one new token and a
 * concatenation. Show binds that token to a session cookie value and the page's name, and Accepts
 * tries the same page name with the cookie values the request brings back.
 */
#include "web/start_page.h"

#include <stdexcept>
#include <vector>

#include "web/cookies.h"
#include "web/responses.h"
#include "web/session_list.h"
#include "web/static_assets.h"

namespace web {
namespace {

namespace http = boost::beast::http;

// What SessionList::NewSecret makes: 64 lowercase hex digits.
bool IsBindingValue(std::string_view value) {
  if (value.size() != 64) return false;
  for (char c : value) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::vector<std::string> BindingValues(const HttpRequest& request) {
  std::vector<std::string> values = CookieValues(request, kSessionCookie);
  std::erase_if(values, [](const std::string& value) { return !IsBindingValue(value); });
  return values;
}

}  // namespace

StartPage::StartPage(StartTokens tokens, ApplicationMaker make_application, std::string title)
    : tokens_(std::move(tokens)), make_application_(std::move(make_application)), title_(std::move(title)) {}

const StartPage::Document& StartPage::document() {
  // An exception leaves the flag unset, so the next request tries the build again.
  std::call_once(built_, [this] {
    // A marker no page holds by chance stands where each browser's token goes.
    const std::string marker = SessionList::NewSecret();
    std::unique_ptr<WebApplication> application = make_application_();
    application->set_token(marker);
    std::string html;
    {
      // Code that runs while the page renders finds this application through CurrentApplication().
      CurrentApplicationScope scope(application.get());
      html = application->RenderPage(title_);
      document_.page_name = application->active_page().name();
    }
    const std::size_t at = html.find(marker);
    if (at == std::string::npos) throw std::logic_error("the start page shows no request token");
    document_.before_token = html.substr(0, at);
    // Only these strings outlive the build; the application and its page are destroyed when it
    // returns.
    document_.after_token = html.substr(at + marker.size());
  });
  return document_;
}

bool StartPage::HasBinding(const HttpRequest& request) { return !BindingValues(request).empty(); }

HttpResponse StartPage::Show(const HttpRequest& request, bool secure) {
  const Document& page = document();
  std::vector<std::string> carried = BindingValues(request);
  const bool fresh = carried.empty();
  const std::string binding = fresh ? SessionList::NewSecret() : carried.front();
  const std::string token = tokens_.Issue(binding, page.page_name);
  std::string html;
  html.reserve(page.before_token.size() + token.size() + page.after_token.size());
  html.append(page.before_token).append(token).append(page.after_token);
  HttpResponse response = HtmlPage(std::move(html));
  // A browser that already carries a value keeps it, so tokens in its other open tabs still match.
  if (fresh) response.insert(http::field::set_cookie, SessionCookie(binding, secure));
  return response;
}

bool StartPage::Accepts(const HttpRequest& request, const FormValues& form) {
  const std::string token = form.GetOr(kTokenField, "");
  const std::string& page_name = document().page_name;
  // A request can carry several cookies of this name, and Show bound the token to just one of
  // them.
  for (const std::string& binding : BindingValues(request)) {
    if (tokens_.Verify(token, binding, page_name)) return true;
  }
  return false;
}

}  // namespace web
