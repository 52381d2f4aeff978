// Requests whose framing is in doubt, and the other edges of HTTP/1.1 a
// hostile client tries: Transfer-Encoding other than one final chunked, a
// missing or repeated Host, HEAD, several session cookies, and control
// characters in one-line fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "tests/web/http_test_client.h"
#include "tests/web/raw_connection.h"
#include "tests/web/test_server.h"
#include "web/controls.h"
#include "web/form_text.h"
#include "web/page.h"
#include "web/web_application.h"

namespace web {
namespace {

using ::testing::HasSubstr;
using testing::Browser;
using testing::RawConnection;
using testing::StatusOf;
using testing::TestServer;
using testing::TextOf;
using namespace std::chrono_literals;

// Sends hand-written requests to a server on loopback and checks the status, the body and whether
// the connection closes; session cookies and text boxes are tested through a Browser instead. This
// page copies the name box into a label when its button is clicked and counts the clicks, so a
// test can tell whether an event ran and which session answered. The fixture owns the counter and
// the server, and each page holds a reference to that counter. The last test calls HasLineControl
// directly, without a server.
class EchoPage : public Page {
 public:
  EchoPage(WebApplication& app, std::atomic<int>& clicks)
      : Page(app, "EchoPage"), name(Add<Edit>("name")), note(Add<Edit>("note")), echo(Add<Label>("echo")) {
    // Makes this the box that may hold control characters, in contrast to the name box.
    note.set_password(true);
    Add<Button>("store", "Store").on_click = [this, &clicks] {
      ++clicks;
      echo.set_caption(name.text());
    };
  }
  Edit& name;
  Edit& note;
  Label& echo;
};

class RequestFramingTest : public ::testing::Test {
 protected:
  RequestFramingTest()
      : server_(ServerOptions{}, [this](WebApplication& app) { return std::make_unique<EchoPage>(app, clicks_); }) {}
  int port() const { return server_.port(); }

  // What one raw request gets, read until the server closes or 1.5 s pass.
  std::string Exchange(const std::string& request, bool* closed = nullptr) {
    // Each exchange has its own connection. If the server keeps it open, the read lasts the full
    // 1.5 s, which is why requests that expect to be served mostly ask for Connection: close.
    RawConnection raw(port());
    raw.Send(request);
    std::string answer = raw.ReadUntilClosed(1500ms);
    if (closed) *closed = raw.closed();
    return answer;
  }

  // Declared before the server, so it is built first and destroyed last: the pages' click handlers
  // refer to it.
  std::atomic<int> clicks_{0};
  TestServer server_;
};

TEST_F(RequestFramingTest, ATransferEncodingOtherThanOneFinalChunkedIsRefusedAndCloses) {
  // The body of each hides a second request: it must never be answered.
  const std::string smuggled = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  struct Case {
    const char* coding;
    int status;
  };
  // 400 goes to lists of known shape but wrong order or number, with chunked not last or given
  // twice. 501 goes to codings that are not taken, even when a final chunked follows, as in "gzip,
  // chunked".
  for (const Case& c : {Case{"chunked, identity", 400}, Case{"xchunked", 501}, Case{"gzip", 501},
                        Case{"gzip, chunked", 501}, Case{"chunked, chunked", 400}, Case{"identity", 501},
                        Case{"chunked;ext=1", 501}}) {
    SCOPED_TRACE(c.coding);
    bool closed = false;
    std::string answer = Exchange(std::string("POST /event HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: ") + c.coding +
                                      "\r\n\r\n" + smuggled,
                                  &closed);
    EXPECT_EQ(StatusOf(answer), c.status);
    EXPECT_TRUE(closed);
    // "ok\n" is the body /healthz gives, so finding it would mean the hidden request was answered.
    EXPECT_THAT(answer, ::testing::Not(HasSubstr("ok\n")));
    // The search starts at 1 to step over the status line of the first answer at 0.
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << "a second answer";
  }
  // Two fields join into one list: "chunked" is then not the only coding.
  std::string split = Exchange("POST /event HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: "
                               "chunked\r\n\r\n0\r\n\r\n");
  // The same status as "gzip, chunked" in one field. The body here is a correct empty chunked one,
  // so the coding alone is the reason for the refusal.
  EXPECT_EQ(StatusOf(split), 501);
}

TEST_F(RequestFramingTest, OneFinalChunkedIsTaken) {
  for (const char* coding : {"chunked", "Chunked", " chunked "}) {
    SCOPED_TRACE(coding);
    // The body is one chunk of three bytes and the closing chunk of size 0.
    std::string answer = Exchange(std::string("POST /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                              "Transfer-Encoding: ") +
                                  coding + "\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
    // 404 is the success here: the framing was accepted and the request got as far as the lookup
    // of an unknown path, instead of ending in 400 or 501.
    EXPECT_EQ(StatusOf(answer), 404);
  }
}

TEST_F(RequestFramingTest, HostIsRequiredOnHttp11AndNeverTwice) {
  struct Case {
    const char* request;
    int status;
  };
  // A missing Host is allowed on HTTP/1.0, but a repeated one is refused there too, even when both
  // values are equal.
  for (const Case& c : {Case{"GET /healthz HTTP/1.1\r\n\r\n", 400},
                        Case{"GET /healthz HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
                        Case{"GET /healthz HTTP/1.0\r\nHost: a\r\nHost: a\r\n\r\n", 400},
                        Case{"GET /healthz HTTP/1.0\r\n\r\n", 200},
                        Case{"GET /healthz HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 200}}) {
    SCOPED_TRACE(c.request);
    std::string answer = Exchange(c.request);
    EXPECT_EQ(StatusOf(answer), c.status);
  }
}

TEST_F(RequestFramingTest, HeadIsAnsweredWhereverGetIsWithoutABody) {
  for (const char* target : {"/healthz", "/", "/static/wr.css", "/static/wr.js"}) {
    SCOPED_TRACE(target);
    std::string answer = Exchange(std::string("HEAD ") + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(answer), 200);
    EXPECT_THAT(answer, HasSubstr("Content-Length: "));
    std::size_t head_end = answer.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos);
    // The answer must end with the blank line, 4 bytes after head_end, although Content-Length is
    // present.
    EXPECT_EQ(answer.size(), head_end + 4) << "a body after the head";
  }
}

TEST_F(RequestFramingTest, OfSeveralSessionCookiesTheLiveOneIsUsed) {
  Browser browser(port());
  browser.Open();
  // Leaves "mine" in the label of this session, the mark by which the answers below show that the
  // live session was used.
  ASSERT_EQ(browser.Act("store:click", {{"name", "mine"}}), std::vector<std::string>{});
  const std::string live = browser.cookie("wr_sid");
  // The live id comes after a wrong one, after an empty one and before a wrong one, so taking just
  // the first or just the last cookie would fail.
  for (const std::string& cookie : {"wr_sid=bogus; wr_sid=" + live, "wr_sid=; wr_sid=" + live,
                                    "wr_sid=" + live + "; wr_sid=bogus"}) {
    SCOPED_TRACE(cookie);
    httplib::Headers headers{{"Cookie", cookie}};
    auto result = browser.client().Get("/", headers);
    ASSERT_TRUE(result);
    EXPECT_EQ(TextOf(result->body, "echo"), "mine");
    EXPECT_FALSE(result->has_header("Set-Cookie")) << "a new session was made";
  }
}

TEST_F(RequestFramingTest, ControlCharactersAreRefusedInOneLineBoxes) {
  Browser browser(port());
  browser.Open();
  // Besides line feed, carriage return, 0x01 and DEL, the last two are U+0085 and U+009F, C1
  // controls that take two bytes in UTF-8.
  for (const char* bad : {"a\nb", "a\rb", "a\x01", "a\x7f", "a\xc2\x85z", "a\xc2\x9f"}) {
    SCOPED_TRACE(testing::HtmlUnescape(bad));
    EXPECT_EQ(browser.Act("store:click", {{"name", bad}}), std::vector<std::string>{std::string(kInvalidTextAlert)});
    EXPECT_EQ(clicks_.load(), 0) << "the event ran";
  }
  // Tab is a blank; a password box takes what its owner typed.
  EXPECT_EQ(browser.Act("store:click", {{"name", "a\tb"}, {"note", "x\ny"}}), std::vector<std::string>{});
  EXPECT_EQ(TextOf(browser.page(), "echo"), "a\tb");
  // Exactly this one click ran in the whole test; the refused ones left the count at 0.
  EXPECT_EQ(clicks_.load(), 1);
}

TEST(LineControlTest, FindsC0DelAndC1ButNotTabOrOtherText) {
  struct Case {
    std::string text;
    bool control;
  };
  // The Chinese text has bytes such as 0x9B and 0x90 inside its characters: they lie in the C1
  // range but are no controls on their own. U+00A0 is the first character after C1, U+0080 the
  // first within it. The explicit length of 3 keeps the NUL and the "b" after it in the string.
  for (const Case& c : {Case{"", false}, Case{"plain\ttext", false}, Case{"项目\xc2\xa0名", false},
                        Case{"\xc3\xa9\xc2\xbf", false}, Case{"a\n", true}, Case{std::string("a\0b", 3), true},
                        Case{"\x1b[31m", true}, Case{"\x7f", true}, Case{"\xc2\x80", true}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HasLineControl(c.text), c.control);
  }
}

}  // namespace
}  // namespace web
