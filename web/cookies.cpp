#include "web/cookies.h"

namespace web {

namespace {

// Calls `take` with the value of every cookie `name` until it returns true.
template <typename Take>
void ForEachCookie(const HttpRequest& request, std::string_view name, Take take) {
  auto [first, last] = request.equal_range(boost::beast::http::field::cookie);
  for (auto field = first; field != last; ++field) {
    std::string_view header(field->value().data(), field->value().size());
    while (!header.empty()) {
      std::size_t semi = header.find(';');
      std::string_view pair = header.substr(0, semi);
      header = semi == std::string_view::npos ? std::string_view{} : header.substr(semi + 1);
      while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
      std::size_t eq = pair.find('=');
      if (eq != std::string_view::npos && pair.substr(0, eq) == name && take(pair.substr(eq + 1))) return;
    }
  }
}

// More are not looked up: each costs a search of the session list.
constexpr std::size_t kMaxCookieValues = 8;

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
  ForEachCookie(request, name, [&](std::string_view found) {
    if (!found.empty()) values.emplace_back(found);
    return values.size() >= kMaxCookieValues;
  });
  return values;
}

std::string SessionCookie(std::string_view id, bool secure) {
  return std::string(kSessionCookie) + "=" + std::string(id) + "; Path=/; HttpOnly; SameSite=Lax" +
         (secure ? "; Secure" : "");
}

std::string ClearedSessionCookie(bool secure) {
  return std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax" + (secure ? "; Secure" : "");
}

}  // namespace web
