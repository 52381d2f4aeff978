#pragma once
// The resume token's part in the server's requests (see SessionResumer): a
// new session may come back signed in, a sign-in gets a token, a logout ends
// it, and a signed-in session whose token was ended elsewhere ends too. On a
// worker thread, with the session's lock held where a session is given.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "web/http_message.h"
#include "web/session_list.h"
#include "web/session_resumer.h"

namespace web {

class SessionResume {
 public:
  explicit SessionResume(std::shared_ptr<SessionResumer> resumer) : resumer_(std::move(resumer)) {}

  // A fresh session `application` for `request`: signed in again when the
  // request carries a live resume token, which goes to `token`. A dead token's
  // cookie is cleared (its Set-Cookie goes to `cookies`).
  bool TryResume(const HttpRequest& request, bool secure, WebApplication& application, std::string& token,
                 std::vector<std::string>& cookies) const;
  // The session has just signed in: a token of its own.
  void SignedIn(Session& session, bool secure, std::vector<std::string>& cookies) const;
  // Its user logged out: the token ends on every process.
  void LoggedOut(Session& session, bool secure, std::vector<std::string>& cookies) const;
  // The session was ended here (pushed out by a cap): its token ends too,
  // or its browser would come back signed in. Throws what the store throws.
  void Ended(Session& session) const;
  // False when the session's token has ended meanwhile (a logout on another
  // process): the session must end. Asks the store at most every
  // kRecheck; a session without a token is always live.
  bool StillLive(Session& session) const;
  // Whether StillLive would ask the store now (under the session's mutex).
  bool CheckDue(const Session& session) const;

 private:
  static constexpr auto kRecheck = std::chrono::seconds(30);

  std::shared_ptr<SessionResumer> resumer_;
};

}  // namespace web
