#pragma once
// The session cookie: read from a request's Cookie headers, and the
// Set-Cookie values that give, replace or clear it.
#include <string>
#include <string_view>
#include <vector>

#include "web/http_message.h"

namespace web {

inline constexpr std::string_view kSessionCookie = "wr_sid";
// A signed-in session's resume token (see SessionResumer).
inline constexpr std::string_view kResumeCookie = "wr_resume";

// The value of cookie `name` in the request; empty when it is not there.
std::string CookieValue(const HttpRequest& request, std::string_view name);
// Every non-empty value of cookie `name` in the request, in order: a page
// of another path or a forged cookie may send one beside the real one.
std::vector<std::string> CookieValues(const HttpRequest& request, std::string_view name);
// The same of a Cookie header's text.
std::vector<std::string> CookieValuesIn(std::string_view header, std::string_view name);
// Every Cookie field of the request, joined by "; ".
std::string CookieHeader(const HttpRequest& request);

// `secure` adds the Secure attribute (the browser reached us over TLS).
std::string SessionCookie(std::string_view id, bool secure);
std::string ClearedSessionCookie(bool secure);
// A lasting cookie: `name`=`value` for `max_age_seconds`, HttpOnly, SameSite=Lax.
std::string LastingCookie(std::string_view name, std::string_view value, long long max_age_seconds, bool secure);
// Lax, as the session cookie: a link from elsewhere may bring it back, but
// only to show a page; every event needs the page's own token.
std::string ResumeCookie(std::string_view token, bool secure);
std::string ClearedResumeCookie(bool secure);

}  // namespace web
