#pragma once
// UserSession: the application's session object of the request being served.
#include "app/app_session.h"

namespace pages {

// The AppSession of the session the current request thread serves. Throws
// std::logic_error outside a request or before the session has one.
app::AppSession& UserSession();

}  // namespace pages
