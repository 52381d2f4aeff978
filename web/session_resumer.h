#pragma once
// What lets a signed-in session outlive its process: the application keeps a
// token per signed-in session where every process finds it (its database),
// and the browser carries the token in a cookie of its own. A browser whose
// session is gone (its process was restarted or died, or the balancer sent it
// elsewhere) gets a fresh session signed in to the same account.
#include <string>
#include <string_view>

namespace web {

class WebApplication;

class SessionResumer {
 public:
  virtual ~SessionResumer() = default;
  // A new token for the account `application` has just signed in to.
  virtual std::string Issue(WebApplication& application) = 0;
  // Signs the fresh session `application` (no page shown yet) in to the
  // token's account; false (nothing changed) for a token that is forged,
  // ended or idle too long.
  virtual bool Resume(std::string_view token, WebApplication& application) = 0;
  // Restarts the token's idle time; false when it has ended (a logout on
  // another process).
  virtual bool Touch(std::string_view token) = 0;
  // Ends the token everywhere (logout).
  virtual void End(std::string_view token) = 0;
};

}  // namespace web
