/*
 * Ties a session's resume token to the browser's cookie and the resumer's record of it. TryResume
 * brings a token into a new session, SignedIn issues one, LoggedOut and Ended end it, and
 * StillLive checks it from time to time. Without a resumer they all do nothing, and sessions count
 * as live.
 */
#include "web/session_resume.h"

#include <spdlog/spdlog.h>

#include "web/cookies.h"

namespace web {

bool SessionResume::TryResume(const HttpRequest& request, bool secure, WebApplication& application,
                              std::string& token, std::vector<std::string>& cookies) const {
  if (!resumer_) return false;
  std::string carried = CookieValue(request, kResumeCookie);
  if (carried.empty()) return false;
  if (!resumer_->Resume(carried, application)) {
    // Forged, ended or idle too long: the browser stops sending it.
    cookies.push_back(ClearedResumeCookie(secure));
    return false;
  }
  token = std::move(carried);
  return true;
}

void SessionResume::SignedIn(Session& session, bool secure, std::vector<std::string>& cookies) const {
  if (!resumer_) return;
  // A sign-in over a session that had one (a second login) replaces it.
  if (!session.resume_token.empty()) resumer_->End(session.resume_token);
  session.resume_token = resumer_->Issue(*session.application);
  session.resume_checked = std::chrono::steady_clock::now();
  cookies.push_back(ResumeCookie(session.resume_token, secure));
}

void SessionResume::LoggedOut(Session& session, bool secure, std::vector<std::string>& cookies) const {
  if (!resumer_ || session.resume_token.empty()) return;
  Ended(session);
  cookies.push_back(ClearedResumeCookie(secure));
}

void SessionResume::Ended(Session& session) const {
  if (!resumer_ || session.resume_token.empty()) return;
  resumer_->End(session.resume_token);
  // Cleared only after End returns: if it throws, the session still has the token for another try.
  session.resume_token.clear();
}

// A token checked at 12:00:00 is not due at 12:00:29 and is due at 12:00:30.
bool SessionResume::CheckDue(const Session& session) const {
  return resumer_ && !session.resume_token.empty() &&
         std::chrono::steady_clock::now() - session.resume_checked >= kRecheck;
}

bool SessionResume::StillLive(Session& session) const {
  if (!CheckDue(session)) return true;
  // Read before the call, so time spent in Touch counts towards the next interval.
  const auto now = std::chrono::steady_clock::now();
  if (!resumer_->Touch(session.resume_token)) {
    spdlog::info("a session's resume token has ended elsewhere; the session ends");
    return false;
  }
  session.resume_checked = now;
  return true;
}

}  // namespace web
