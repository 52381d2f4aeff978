#include "xls/common/utf.h"

#include <gtest/gtest.h>

namespace xls {
namespace {

TEST(Utf, RoundTripsChineseAndAstralCharacters) {
  const std::string text = "周报 abc \xF0\x9F\x98\x80";
  const std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide.size(), 9u);  // 2 + 1 + 3 + 1 + surrogate pair
  EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(Utf, MalformedInputBecomesReplacementCharacter) {
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xE5\x91"), u"\uFFFD\uFFFD");  // truncated sequence
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

// Three-byte sequences have their own fast path; its edges as a table.
TEST(Utf, ThreeByteSequencesAtTheirEdges) {
  const struct {
    const char* utf8;
    std::u16string utf16;
  } cases[] = {
      {"\xE0\xA0\x80", u"\u0800"},                       // the smallest three-byte code point
      {"\xEF\xBF\xBF", u"\uFFFF"},                       // the largest
      {"\xED\x9F\xBF", u"\uD7FF"},                       // just below the surrogates
      {"\xEE\x80\x80", u"\uE000"},                       // just above them
      {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},           // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
      {"\xE5\x41\x42", u"\uFFFDAB"},                     // a broken continuation
      {"\xE5\x91\xA8\xE5\x91", u"\u5468\uFFFD\uFFFD"},  // cut off at the end
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
}

TEST(Utf, WellFormedTextsAreThoseWithoutInvalidBytes) {
  const struct {
    std::string utf8;
    bool well_formed;
  } cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"\xE5\x91\xA8\xE6\x8A\xA5 and \xF0\x9F\x98\x80", true},  // Chinese and an astral character
      {"\xEF\xBF\xBD", true},                                      // U+FFFD itself
      {"\xFF", false},
      {"\xC1\x81", false},                                          // an overlong 'A'
      {"\xE0\x80\x80", false},                                     // an overlong NUL
      {"\xED\xA0\x80", false},                                     // a surrogate
      {"\xE5\x91", false},                                          // cut off
      {"a\x80" "b", false},                                          // a lone continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(IsWellFormedUtf8(c.utf8), c.well_formed) << c.utf8;
}

}  // namespace
}  // namespace xls
