/*
 * Turns the text of a database address into a DatabaseUrl and writes such a value back as text.
 * The scheme picks the branch: a SQLite address is read in place, while a MySQL one goes through
 * ParseMysql, which cuts it into user, node list and database name and hands each node to
 * ParseNode. Every rejection ends in Fail, which throws a DatabaseError quoting the address after
 * Masked has gone over it. The code keeps no state between calls.
 */
#include "db/database_url.h"

#include <charconv>

#include "db/database_error.h"

namespace db {
namespace {

constexpr std::string_view kSqliteScheme = "sqlite:";
constexpr std::string_view kMysqlSchemes[] = {"mysql://", "mariadb://"};

// The URL as shown in a message: a password wrongly written into it is masked.
std::string Masked(std::string_view url) {
  std::string text(url);
  std::size_t scheme = text.find("://");
  if (scheme == std::string::npos) return text;
  std::size_t start = scheme + 3;
  std::size_t at = text.find('@', start);
  std::size_t slash = text.find('/', start);
  if (at == std::string::npos || (slash != std::string::npos && slash < at)) return text;
  std::size_t colon = text.find(':', start);
  if (colon == std::string::npos || colon > at) return text;
  return text.replace(colon + 1, at - colon - 1, "***");
}

// The attribute lets callers go on without a return after a failed check, as the end of
// ParseDatabaseUrl does.
[[noreturn]] void Fail(std::string_view url, const std::string& reason) {
  throw DatabaseError("Bad database URL \"" + Masked(url) + "\": " + reason);
}

// User, host and database names end up in the driver's key=value connection
// string: keep them to characters that need no quoting there.
bool IsPlainName(std::string_view text, std::string_view extra) {
  // Callers rely on this to refuse a missing user, host or database name, so they make no separate
  // check for empty text.
  if (text.empty()) return false;
  for (char c : text) {
    // Spelled-out ASCII ranges do not depend on the process locale, and bytes of non-ASCII
    // characters fail them.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              extra.find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// Checks characters only, not the grammar of an address. At least one colon is required, so
// "[db1]" is refused; the dot admits forms such as ::ffff:10.0.0.1.
bool IsIpv6Text(std::string_view text) {
  if (text.find(':') == std::string_view::npos) return false;
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// HOST, HOST:PORT, [IPV6] or [IPV6]:PORT.
DatabaseNode ParseNode(std::string_view url, std::string_view text) {
  DatabaseNode node;
  std::string_view host = text;
  std::string_view port;
  // Tells "db1", which keeps the default port 3306, from "db1:", whose empty port is refused
  // below.
  bool has_port = false;
  if (!text.empty() && text.front() == '[') {
    std::size_t close = text.find(']');
    if (close == std::string_view::npos) Fail(url, "an IPv6 address in brackets lacks its closing ]");
    host = text.substr(1, close - 1);
    std::string_view after = text.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') Fail(url, "only :PORT may follow an IPv6 address in brackets");
      port = after.substr(1);
      has_port = true;
    }
    if (!IsIpv6Text(host)) Fail(url, "the IPv6 address in brackets has characters other than hex digits, : and .");
  } else {
    // An IPv6 address without brackets does not get through: "::1" splits at its last colon into
    // host ":" and port "1", and the host then fails the name check.
    std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
      has_port = true;
    }
    if (!IsPlainName(host, ".-")) Fail(url, "the host is empty or has characters other than letters, digits, _ . -");
  }
  if (has_port) {
    int value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first character that is no digit, so "33x" is caught by the end
    // check. A number too large for int sets ec, and "-5" parses but falls below the range.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
      Fail(url, "the port must be a number from 1 to 65535");
    }
    node.port = value;
  }
  node.host = std::string(host);
  return node;
}

DatabaseUrl ParseMysql(std::string_view url, std::string_view rest) {
  DatabaseUrl result;
  result.backend = Backend::kMysql;
  // Everything before the first slash is user and nodes, the rest is the database name:
  // "app@db1:3307,db2/reports" gives "app@db1:3307,db2" and "reports".
  std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) Fail(url, "the database name is missing (mysql://USER@HOST:PORT/DATABASE)");
  std::string_view authority = rest.substr(0, slash);
  std::string_view database = rest.substr(slash + 1);
  std::size_t at = authority.rfind('@');
  // Without an @ the user keeps the default from DatabaseUrl, "mysql"; an @ with nothing before it
  // is an error.
  if (at != std::string_view::npos) {
    std::string_view user = authority.substr(0, at);
    if (user.find(':') != std::string_view::npos) {
      Fail(url, "a password does not belong in the URL; put it in the settings file or WEEKLY_REPORT_DB_PASSWORD");
    }
    if (!IsPlainName(user, ".-$")) Fail(url, "the user name is empty or has characters other than letters, digits, _ . - $");
    result.user = std::string(user);
    authority = authority.substr(at + 1);
  }
  if (authority.empty()) Fail(url, "the host is empty or has characters other than letters, digits, _ . -");
  // Split on every comma: an empty piece (",," or a trailing comma) is a node
  // without a host and is refused as such.
  for (std::size_t start = 0;;) {
    std::size_t comma = authority.find(',', start);
    std::string_view piece = authority.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // Tested before the node is added, so a list of exactly kMaxDatabaseNodes passes and the next
    // piece fails.
    if (result.nodes.size() == kMaxDatabaseNodes) {
      Fail(url, "more than " + std::to_string(kMaxDatabaseNodes) + " nodes");
    }
    result.nodes.push_back(ParseNode(url, piece));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // One trailing slash is tolerated: "app/" becomes "app", but "app//" still holds a slash and is
  // refused.
  if (!database.empty() && database.back() == '/') database.remove_suffix(1);
  if (!IsPlainName(database, "$")) Fail(url, "the database name is empty or has characters other than letters, digits, _ $");
  result.database = std::string(database);
  return result;
}

}  // namespace

DatabaseUrl ParseDatabaseUrl(std::string_view url) {
  // Schemes match exactly, lower case only. substr with a count larger than the text returns what
  // there is, so a short address simply does not match.
  for (std::string_view scheme : kMysqlSchemes) {
    if (url.substr(0, scheme.size()) == scheme) return ParseMysql(url, url.substr(scheme.size()));
  }
  if (url.substr(0, kSqliteScheme.size()) == kSqliteScheme) {
    std::string_view path = url.substr(kSqliteScheme.size());
    // "sqlite:///abs/file" and "sqlite://rel/file" are read like "sqlite:/abs/file", "sqlite:rel/file".
    if (path.substr(0, 2) == "//") path.remove_prefix(2);
    if (path.empty()) Fail(url, "the file name is missing (sqlite:PATH)");
    if (path.find('"') != std::string_view::npos || path.find('\'') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
      Fail(url, "the file name must not contain quotes");
    }
    DatabaseUrl result;
    result.backend = Backend::kSqlite;
    result.path = std::string(path);
    return result;
  }
  Fail(url, "it must start with sqlite: or mysql://");
}

std::string DescribeDatabaseNode(const DatabaseNode& node) {
  // ParseNode stores an IPv6 host without its brackets, and a plain host name cannot hold a colon,
  // so a colon is enough to recognise one. Host "::1" with port 3307 becomes "[::1]:3307".
  const bool ipv6 = node.host.find(':') != std::string::npos;
  return (ipv6 ? "[" + node.host + "]" : node.host) + ":" + std::to_string(node.port);
}

std::string DescribeDatabaseUrl(const DatabaseUrl& url) {
  if (url.backend == Backend::kSqlite) return "sqlite:" + url.path;
  std::string text = "mysql://" + url.user + "@";
  for (std::size_t i = 0; i < url.nodes.size(); ++i) {
    if (i > 0) text += ',';
    text += DescribeDatabaseNode(url.nodes[i]);
  }
  return text + "/" + url.database;
}

}  // namespace db
