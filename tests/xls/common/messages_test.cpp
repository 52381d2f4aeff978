/*
 * Checks how Format puts its arguments into %s and %d from left to right, and which parts of a
 * pattern it leaves alone.
 */
#include "xls/common/messages.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace xls {
namespace {

TEST(Messages, FormatFillsPlaceholdersInOrder) {
  EXPECT_EQ(messages::Format(messages::kEndOfStream, 12), "End of stream reached with 12 bytes left to read");
  EXPECT_EQ(messages::Format(messages::kInvalidOleStreamOperation, {""}), "Invalid OLE Stream operation on stream: \"\"");
}

// Braces are plain text in pattern and argument alike. A placeholder with no argument left stays,
// a surplus argument is dropped, and a percent sign that starts neither %s nor %d is kept.
TEST(Messages, FormatKeepsEverythingButItsPlaceholders) {
  struct Case {
    std::string_view pattern;
    std::initializer_list<std::string_view> args;
    std::string expected;
  };
  const Case cases[] = {
      {"a %s b %d c", {"1", "2"}, "a 1 b 2 c"},
      {"{braces} %s {}", {"x"}, "{braces} x {}"},
      {"values {} and %s", {"{}"}, "values {} and {}"},
      {"one %s, none left %s", {"x"}, "one x, none left %s"},
      {"no placeholder", {"x"}, "no placeholder"},
      {"100% sure: %s", {"yes"}, "100% sure: yes"},
      {"%x stays", {"1"}, "%x stays"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern));
    EXPECT_EQ(messages::Format(c.pattern, c.args), c.expected);
  }
  EXPECT_EQ(messages::Format("%d {%d}", -7), "-7 {%d}");
}

}  // namespace
}  // namespace xls
