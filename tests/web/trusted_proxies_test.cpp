// Which client a request comes from, and whether it came over TLS, behind
// trusted proxies and from anyone else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "web/trusted_proxies.h"

namespace web {
namespace {

using ::testing::HasSubstr;

// Each element becomes a header line of its own, so a test can send one list in a single line or
// split over several. The 11 is Beast's notation for HTTP/1.1.
HttpRequest RequestWith(const std::vector<std::string>& forwarded_for, const std::vector<std::string>& proto) {
  HttpRequest request{boost::beast::http::verb::get, "/", 11};
  // insert adds a further field of the same name, where set would replace the earlier one and
  // leave only the last value.
  for (const std::string& value : forwarded_for) request.insert("X-Forwarded-For", value);
  for (const std::string& value : proto) request.insert("X-Forwarded-Proto", value);
  return request;
}

TEST(TrustedProxiesTest, ParsesAListOfAddressesAndRefusesAnythingElse) {
  TrustedProxies proxies = TrustedProxies::Parse(" 127.0.0.1 ,::1,10.0.0.2 ");
  EXPECT_TRUE(proxies.Contains("127.0.0.1"));
  EXPECT_TRUE(proxies.Contains("::1"));
  EXPECT_TRUE(proxies.Contains("10.0.0.2"));
  EXPECT_TRUE(proxies.Contains("::ffff:127.0.0.1"));  // an IPv4 peer on a dual-stack socket
  EXPECT_FALSE(proxies.Contains("127.0.0.2"));
  EXPECT_FALSE(proxies.Contains("not an address"));
  EXPECT_TRUE(TrustedProxies::Parse("").empty());
  EXPECT_TRUE(TrustedProxies::Parse("  ").empty());
  // A default-constructed list trusts nobody, not even loopback.
  EXPECT_FALSE(TrustedProxies().Contains("127.0.0.1"));
  // A host name, a network range, an empty entry between commas and an address with a port. The
  // first and third also hold valid addresses: one bad entry refuses the whole list.
  for (const char* bad : {"127.0.0.1,proxy.local", "10.0.0.0/8", "127.0.0.1,,::1", "1.2.3.4:80"}) {
    try {
      TrustedProxies::Parse(bad);
      ADD_FAILURE() << bad << " was accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_THAT(error.what(), HasSubstr("is not an IP address")) << bad;
    }
  }
}

// The trusted list goes through Parse and peer is the address of the socket's other end. The two
// vectors hold one element per header line; address and secure are the expected result.
struct ResolveCase {
  const char* name;
  const char* trusted;
  const char* peer;
  std::vector<std::string> forwarded_for;
  std::vector<std::string> proto;
  const char* address;
  bool secure;
};

// The walk starts at the peer and goes through the forwarded entries from right to left, passing
// trusted hops; the first untrusted address is the client. With three entries of which the last is
// a trusted proxy, the middle one wins and the left one, which a client can write itself, is not
// used. An unreadable entry ends the walk at the last hop accepted. The scheme is the rightmost
// one, so "https, http" is not secure.
TEST(TrustedProxiesTest, ResolvesTheClientOnlyBehindTrustedProxies) {
  const ResolveCase cases[] = {
      {"untrusted peer: headers ignored", "10.0.0.9", "127.0.0.1", {"203.0.113.7"}, {"https"}, "127.0.0.1", false},
      {"no proxies trusted", "", "127.0.0.1", {"203.0.113.7"}, {"https"}, "127.0.0.1", false},
      {"trusted peer", "127.0.0.1", "127.0.0.1", {"203.0.113.7"}, {"https"}, "203.0.113.7", true},
      {"trusted peer, plain http", "127.0.0.1", "127.0.0.1", {"203.0.113.7"}, {"http"}, "203.0.113.7", false},
      {"scheme in capitals", "127.0.0.1", "127.0.0.1", {}, {"HTTPS"}, "127.0.0.1", true},
      {"the nearest scheme counts", "127.0.0.1", "127.0.0.1", {}, {"https, http"}, "127.0.0.1", false},
      {"no header: the proxy itself", "127.0.0.1", "127.0.0.1", {}, {}, "127.0.0.1", false},
      {"a client's own entry stays left", "127.0.0.1", "127.0.0.1", {"6.6.6.6, 203.0.113.7"}, {}, "203.0.113.7",
       false},
      {"entries over several headers", "127.0.0.1", "127.0.0.1", {"6.6.6.6", "203.0.113.7"}, {}, "203.0.113.7",
       false},
      {"a chain of trusted proxies", "127.0.0.1,10.0.0.2", "127.0.0.1", {"6.6.6.6, 203.0.113.7, 10.0.0.2"}, {},
       "203.0.113.7", false},
      {"only trusted hops", "127.0.0.1,10.0.0.2", "127.0.0.1", {"10.0.0.2"}, {}, "10.0.0.2", false},
      {"garbage left of the client", "127.0.0.1", "127.0.0.1", {"<script>, 203.0.113.7"}, {}, "203.0.113.7", false},
      {"garbage at the client's place", "127.0.0.1", "127.0.0.1", {"203.0.113.7, unknown"}, {}, "127.0.0.1", false},
      {"IPv6 client", "::1", "::1", {"2001:db8::1"}, {"https"}, "2001:db8::1", true},
      {"mapped IPv4 peer", "127.0.0.1", "::ffff:127.0.0.1", {"203.0.113.7"}, {}, "203.0.113.7", false},
  };
  for (const ResolveCase& c : cases) {
    ClientOrigin origin =
        TrustedProxies::Parse(c.trusted).Resolve(RequestWith(c.forwarded_for, c.proto), c.peer);
    EXPECT_EQ(origin.address, c.address) << c.name;
    EXPECT_EQ(origin.secure, c.secure) << c.name;
  }
}

}  // namespace
}  // namespace web
