#pragma once
// The main page as a browser without a session sees it: one document, built
// once and shared, carrying a token of that browser's own (see StartTokens)
// where a session's page carries the session's. A bare visit thus makes no
// session; the page's first event, its token checked, starts one.
//
// The token is bound to the value of the session cookie: a random value the
// browser is given with the page when it carries none, as a new session's
// id would be (the id of a session that has ended serves as well: only that
// browser knows it). The first event gets a session of a new id.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "web/form_values.h"
#include "web/http_message.h"
#include "web/start_token.h"
#include "web/web_application.h"

namespace web {

// A fresh application as a new session has it (its new-session hook run),
// showing no page yet.
using ApplicationMaker = std::function<std::unique_ptr<WebApplication>()>;

class StartPage {
 public:
  StartPage(StartTokens tokens, ApplicationMaker make_application, std::string title);

  // The page for `request`, with a fresh cookie value to bind its token to
  // when the browser carries none. `secure`: the browser used TLS.
  HttpResponse Show(const HttpRequest& request, bool secure);
  // True when the request carries a cookie value a token may be bound to.
  static bool HasBinding(const HttpRequest& request);
  // True when `form`'s token was issued for this page and one of the
  // request's cookie values, and has not expired.
  bool Accepts(const HttpRequest& request, const FormValues& form);

 private:
  struct Document {
    std::string page_name;
    std::string before_token;
    std::string after_token;
  };
  // Built on first use: the page factory and the hook run once.
  const Document& document();

  StartTokens tokens_;
  ApplicationMaker make_application_;
  std::string title_;
  std::once_flag built_;
  Document document_;
};

}  // namespace web
