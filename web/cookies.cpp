#include "web/cookies.h"

namespace web {

namespace {

// More are not looked up: each costs a search of the session list.
constexpr std::size_t kMaxCookieValues = 8;

// Calls `take` with the value of every cookie `name` in `header` until it
// returns true; true when it did.
template <typename Take>
bool ForEachCookieIn(std::string_view header, std::string_view name, Take take) {
  while (!header.empty()) {
    std::size_t semi = header.find(';');
    std::string_view pair = header.substr(0, semi);
    header = semi == std::string_view::npos ? std::string_view{} : header.substr(semi + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name && take(pair.substr(eq + 1))) return true;
  }
  return false;
}

template <typename Take>
void ForEachCookie(const HttpRequest& request, std::string_view name, Take take) {
  auto [first, last] = request.equal_range(boost::beast::http::field::cookie);
  for (auto field = first; field != last; ++field) {
    if (ForEachCookieIn(std::string_view(field->value().data(), field->value().size()), name, take)) return;
  }
}

template <typename Values>
auto CollectInto(Values& values) {
  return [&values](std::string_view found) {
    if (!found.empty()) values.emplace_back(found);
    return values.size() >= kMaxCookieValues;
  };
}

}  // namespace

std::string CookieValue(const HttpRequest& request, std::string_view name) {
  std::string value;
  ForEachCookie(request, name, [&](std::string_view found) {
    value = std::string(found);
    return true;
  });
  return value;
}

std::vector<std::string> CookieValues(const HttpRequest& request, std::string_view name) {
  std::vector<std::string> values;
  ForEachCookie(request, name, CollectInto(values));
  return values;
}

std::vector<std::string> CookieValuesIn(std::string_view header, std::string_view name) {
  std::vector<std::string> values;
  ForEachCookieIn(header, name, CollectInto(values));
  return values;
}

std::string CookieHeader(const HttpRequest& request) {
  std::string joined;
  auto [first, last] = request.equal_range(boost::beast::http::field::cookie);
  for (auto field = first; field != last; ++field) {
    if (!joined.empty()) joined += "; ";
    joined.append(field->value().data(), field->value().size());
  }
  return joined;
}

std::string LastingCookie(std::string_view name, std::string_view value, long long max_age_seconds, bool secure) {
  return std::string(name) + "=" + std::string(value) + "; Path=/; Max-Age=" + std::to_string(max_age_seconds) +
         "; HttpOnly; SameSite=Lax" + (secure ? "; Secure" : "");
}

std::string SessionCookie(std::string_view id, bool secure) {
  return std::string(kSessionCookie) + "=" + std::string(id) + "; Path=/; HttpOnly; SameSite=Lax" +
         (secure ? "; Secure" : "");
}

// Path must match the one in SessionCookie, or the browser would keep the original cookie.
std::string ClearedSessionCookie(bool secure) {
  return std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax" + (secure ? "; Secure" : "");
}

std::string ResumeCookie(std::string_view token, bool secure) {
  return std::string(kResumeCookie) + "=" + std::string(token) + "; Path=/; HttpOnly; SameSite=Lax" +
         (secure ? "; Secure" : "");
}

std::string ClearedResumeCookie(bool secure) {
  return std::string(kResumeCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax" + (secure ? "; Secure" : "");
}

}  // namespace web
