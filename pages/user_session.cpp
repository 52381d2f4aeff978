/*
 * Looks up the AppSession through the thread's current web application; a missing application and
 * missing session data end in the same exception.
 */
#include "pages/user_session.h"

#include <stdexcept>

#include "web/web_application.h"

namespace pages {

app::AppSession& UserSession() {
  web::WebApplication* application = web::CurrentApplication();
  app::AppSession* session = application ? application->data<app::AppSession>() : nullptr;
  if (!session) throw std::logic_error("no user session on this thread");
  return *session;
}

}  // namespace pages
