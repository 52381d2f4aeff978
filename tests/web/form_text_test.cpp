// The checks every submitted field passes: well-formed UTF-8 without NUL,
// and its length in characters.
#include "web/form_text.h"

#include <gtest/gtest.h>

#include <string>

#include "web/form_values.h"

namespace web {
namespace {

TEST(FormTextTest, AcceptsWellFormedTextOfEveryLength) {
  const std::string cases[] = {
      "",
      "plain ascii 123 <>&",
      "中文项目",
      "\xC2\x80",                           // U+0080, the first two-byte character
      "\xDF\xBF\xE0\xA0\x80",               // U+07FF, U+0800
      "\xED\x9F\xBF\xEE\x80\x80",           // U+D7FF, U+E000 around the surrogates
      "\xEF\xBF\xBF",                       // U+FFFF
      "\xF0\x9F\x98\x80",                   // U+1F600, outside the BMP
      "\xF4\x8F\xBF\xBF",                   // U+10FFFF, the last code point
      "tab\tline\nfeed\r\x7F",              // controls other than NUL are text
  };
  for (const std::string& text : cases) EXPECT_TRUE(IsValidFormText(text)) << text;
}

TEST(FormTextTest, RefusesMalformedUtf8AndNul) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"lone continuation byte", "a\x80" "b"},
      {"overlong slash", "\xC0\xAF"},
      {"overlong two-byte lead C1", "\xC1\xBF"},
      {"overlong three-byte", "\xE0\x80\xAF"},
      {"overlong four-byte", "\xF0\x80\x80\xAF"},
      {"high surrogate", "\xED\xA0\x80"},
      {"low surrogate", "\xED\xBF\xBF"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"lead F5", "\xF5\x80\x80\x80"},
      {"lead FF", "\xFF"},
      {"cut-off three-byte", "ok\xE4\xB8"},
      {"cut-off four-byte", "\xF0\x9F\x98"},
      {"lead without its continuation", "\xE4" "ab"},
      {"NUL", std::string("a\0b", 3)},
      {"NUL alone", std::string(1, '\0')},
  };
  for (const Case& c : cases) EXPECT_FALSE(IsValidFormText(c.text)) << c.what;
}

TEST(FormTextTest, CountsCharactersNotBytes) {
  EXPECT_EQ(CharacterCount(""), 0u);
  EXPECT_EQ(CharacterCount("abc"), 3u);
  EXPECT_EQ(CharacterCount("中文"), 2u);
  EXPECT_EQ(CharacterCount("a\xC2\x80中\xF0\x9F\x98\x80"), 4u);
}

TEST(FormTextTest, FormValuesCheckEveryNameAndValue) {
  EXPECT_TRUE(FormValues::Parse("a=%E4%B8%AD&b=x").IsValidText());
  EXPECT_FALSE(FormValues::Parse("a=ok&b=%C0%AF").IsValidText());
  EXPECT_FALSE(FormValues::Parse("a=ok&%FF=x").IsValidText());
  EXPECT_FALSE(FormValues::Parse("a=x%00y").IsValidText());
}

}  // namespace
}  // namespace web
