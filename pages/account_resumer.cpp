#include "pages/account_resumer.h"

#include <optional>
#include <stdexcept>

#include "app/app_session.h"
#include "web/web_application.h"

namespace pages {
namespace {

app::AppSession& SessionOf(web::WebApplication& application) {
  app::AppSession* session = application.data<app::AppSession>();
  if (session == nullptr) throw std::logic_error("no user session in this application");
  return *session;
}

}  // namespace

std::string AccountResumer::Issue(web::WebApplication& application) {
  return tokens_.Issue(SessionOf(application).uname());
}

bool AccountResumer::Resume(std::string_view token, web::WebApplication& application) {
  std::optional<std::string> account = tokens_.Account(token);
  if (!account) return false;
  app::AppSession& session = SessionOf(application);
  if (!session.resume(*account)) {
    tokens_.End(token);  // its account is gone
    return false;
  }
  // Counted against its account's cap, as a login is.
  application.set_account(session.account_key());
  // Signed in, the session's first page is the report page (see
  // ServerController): only the unsaved state of the old page is lost.
  return true;
}

}  // namespace pages
