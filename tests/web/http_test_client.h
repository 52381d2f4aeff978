/*
 * Drives a web server over loopback HTTP and finds what tests need in the returned HTML by plain
 * string search, without an HTML parser. Open fetches the page and keeps its body and decoded
 * alerts; Post takes the token and page id from that kept page, so without an earlier Open both go
 * out empty. Open and Post store the cookies of their answers in one map, from which the headers
 * of the next request are built. The free functions work on any page text and undo the HTML
 * escaping, so tests compare plain values.
 */
#pragma once
// A browser stand-in for loopback tests: keeps cookies, reads the page's
// request token, page id, alerts and control values out of the HTML, and
// submits events the way the page's form does.
#include <httplib.h>

#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace web::testing {

// Decodes the JSON string literals of the alert list a page carries.
inline std::vector<std::string> DecodeAlerts(const std::string& html) {
  std::vector<std::string> alerts;
  std::size_t start = html.find("id=\"wr-alerts\">");
  if (start == std::string::npos) return alerts;
  // 15 is the length of the marker searched for above, so start lands on the first character of
  // the JSON.
  start += 15;
  std::size_t end = html.find("</script>", start);
  std::string json = html.substr(start, end - start);
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] != '"') continue;
    std::string text;
    for (++i; i < json.size() && json[i] != '"'; ++i) {
      if (json[i] != '\\') {
        text += json[i];
        continue;
      }
      char c = json[++i];
      if (c == 'n') text += '\n';
      else if (c == 'r') text += '\r';
      else if (c == 't') text += '\t';
      else if (c == 'u') {
        unsigned code = std::stoul(json.substr(i + 1, 4), nullptr, 16);
        i += 4;
        if (code < 0x80) {
          text += static_cast<char>(code);
        } else if (code < 0x800) {
          text += static_cast<char>(0xC0 | (code >> 6));
          text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          text += static_cast<char>(0xE0 | (code >> 12));
          text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          text += static_cast<char>(0x80 | (code & 0x3F));
        }
      } else {
        // An escaped quote or backslash stands for itself.
        text += c;
      }
    }
    alerts.push_back(text);
  }
  return alerts;
}

inline std::string HtmlUnescape(std::string text) {
  // "&amp;" must come last: decoded first, "&amp;lt;" would turn into "&lt;" and then wrongly into
  // "<".
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities) {
    // Stepping one past the replacement keeps a decoded '&' from being read again, so "&amp;amp;"
    // ends as "&amp;".
    for (std::size_t pos = 0; (pos = text.find(entity, pos)) != std::string::npos; pos += 1) text.replace(pos, std::string(entity).size(), plain);
  }
  return text;
}

// The opening tag of the element with this id, or "" when there is none.
inline std::string TagWithId(const std::string& html, const std::string& id) {
  // The leading space and the closing quote make the whole attribute match, so "name" does not
  // find id="name2" or data-id="name".
  std::size_t pos = html.find(" id=\"" + id + "\"");
  if (pos == std::string::npos) return {};
  std::size_t open = html.rfind('<', pos);
  // The next '>' ends the tag only because attribute values carry theirs as "&gt;".
  std::size_t close = html.find('>', pos);
  return html.substr(open, close - open + 1);
}

// Gives nullopt for a missing attribute but "" for an empty one. The name goes into the regex as
// it is, so regex special characters in it keep their meaning.
inline std::optional<std::string> Attribute(const std::string& tag, const std::string& name) {
  std::smatch match;
  std::regex pattern(" " + name + "=\"([^\"]*)\"");
  if (!std::regex_search(tag, match, pattern)) return std::nullopt;
  return HtmlUnescape(match[1]);
}

// Text content of the element with this id (up to its first child tag).
inline std::string TextOf(const std::string& html, const std::string& id) {
  std::size_t pos = html.find(" id=\"" + id + "\"");
  if (pos == std::string::npos) return {};
  std::size_t start = html.find('>', pos) + 1;
  std::size_t end = html.find('<', start);
  return HtmlUnescape(html.substr(start, end - start));
}

inline bool HasElement(const std::string& html, const std::string& id) { return !TagWithId(html, id).empty(); }
// Also false when the element is not on the page at all; pair it with HasElement where that
// matters.
inline bool IsHidden(const std::string& html, const std::string& id) {
  return TagWithId(html, id).find(" hidden=\"\"") != std::string::npos;
}

class Browser {
 public:
  explicit Browser(int port, std::string user_agent = "Mozilla/5.0 (X11; Linux x86_64) TestBrowser")
      : client_("127.0.0.1", port), user_agent_(std::move(user_agent)) {
    client_.set_read_timeout(30, 0);
  }

  // GET / and remember the page.
  httplib::Result Open() {
    auto result = client_.Get("/", Headers());
    Remember(result);
    // A failed request or another status leaves the earlier page and alerts in place.
    if (result && result->status == 200) {
      page_ = result->body;
      alerts_ = DecodeAlerts(page_);
    }
    return result;
  }

  // Submits the page's form with `event` ("control:event:args") and the given
  // field values; does not follow the redirect.
  httplib::Result Post(const std::string& event, const std::map<std::string, std::string>& fields = {},
                       std::optional<std::string> token = std::nullopt) {
    httplib::Params params;
    // nullopt means the kept page's own token; an empty string is sent as an empty token.
    params.emplace("_t", token ? *token : Token());
    params.emplace("_p", PageId());
    params.emplace("_ev", event);
    for (const auto& [name, value] : fields) params.emplace(name, value);
    auto result = client_.Post("/event", Headers(), params);
    Remember(result);
    return result;
  }

  // Post, then follow the 303 like a browser; returns the page's alerts.
  std::vector<std::string> Act(const std::string& event, const std::map<std::string, std::string>& fields = {}) {
    auto result = Post(event, fields);
    // The marker stands in for the alerts, so a comparison with expected alerts fails visibly
    // instead of seeing old ones.
    if (!result || result->status != 303) return {"<no redirect>"};
    Open();
    return alerts_;
  }

  std::string Token() const { return Attribute(TagFor("_t"), "value").value_or(""); }
  std::string PageId() const { return Attribute(TagFor("_p"), "value").value_or(""); }

  const std::string& page() const { return page_; }
  const std::vector<std::string>& alerts() const { return alerts_; }
  std::string cookie(const std::string& name) const {
    auto it = cookies_.find(name);
    return it == cookies_.end() ? std::string{} : it->second;
  }
  // Giving two Browsers the same session cookie makes them act as two tabs.
  void set_cookie(const std::string& name, const std::string& value) { cookies_[name] = value; }
  void clear_cookies() { cookies_.clear(); }
  // A header sent with every request from now on (a proxy's forwarding headers).
  void set_header(const std::string& name, const std::string& value) { extra_headers_[name] = value; }
  httplib::Client& client() { return client_; }

 private:
  // Finds the tag by its name attribute, unlike TagWithId, and gives "" before the first Open.
  std::string TagFor(const std::string& field) const {
    std::size_t pos = page_.find("name=\"" + field + "\"");
    if (pos == std::string::npos) return {};
    std::size_t open = page_.rfind('<', pos);
    return page_.substr(open, page_.find('>', pos) - open + 1);
  }

  httplib::Headers Headers() const {
    httplib::Headers headers{{"User-Agent", user_agent_}};
    for (const auto& [name, value] : extra_headers_) headers.emplace(name, value);
    std::string cookie;
    // All cookies go into one header, joined as "a=1; b=2".
    for (const auto& [name, value] : cookies_) cookie += (cookie.empty() ? "" : "; ") + name + "=" + value;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    return headers;
  }

  void Remember(const httplib::Result& result) {
    if (!result) return;
    for (std::size_t i = 0, n = result->get_header_value_count("Set-Cookie"); i < n; ++i) {
      std::string header = result->get_header_value("Set-Cookie", i);
      // Only the part before the first ';' is the cookie: "wr_sid=ab; Path=/" stores "ab" under
      // "wr_sid".
      std::string pair = header.substr(0, header.find(';'));
      std::size_t eq = pair.find('=');
      std::string name = pair.substr(0, eq), value = pair.substr(eq + 1);
      // This is how a server deletes a cookie; cookie() then returns "" for it.
      if (header.find("Max-Age=0") != std::string::npos) {
        cookies_.erase(name);
      } else {
        cookies_[name] = value;
      }
    }
  }

  httplib::Client client_;
  std::string user_agent_;
  std::map<std::string, std::string> cookies_;
  std::map<std::string, std::string> extra_headers_;
  std::string page_;
  std::vector<std::string> alerts_;
};

}  // namespace web::testing
