// Escaping of HTML text, attributes and the JSON that carries alerts.
#include "web/html_writer.h"

#include <gtest/gtest.h>

#include "web/form_values.h"

namespace web {
namespace {

TEST(HtmlWriterTest, EscapesTextAndAttributes) {
  HtmlWriter out;
  out.Element("span", {{"title", "a\"b<c>&'"}, {"", "skipped"}, {"hidden", ""}}, "<b>&amp;</b>");
  EXPECT_EQ(out.str(), "<span title=\"a&quot;b&lt;c&gt;&amp;&#39;\" hidden=\"\">&lt;b&gt;&amp;amp;&lt;/b&gt;</span>");
}

// Text is searched for the special characters many bytes at a time: each of
// them must be found wherever it stands in a text of any length, next to
// bytes of multi-byte UTF-8 characters too.
TEST(HtmlWriterTest, EscapesASpecialCharacterAtAnyPlaceOfATextOfAnyLength) {
  const std::pair<char, std::string> specials[] = {
      {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}};
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const auto& [special, entity] : specials) {
        std::string text(length, 'x');
        for (std::size_t i = 0; i < length; i += 3) text[i] = '\xE4';
        text[at] = special;
        std::string expected = text.substr(0, at) + entity + text.substr(at + 1);
        ASSERT_EQ(HtmlEscape(text), expected) << "length " << length << " at " << at << " " << special;
        HtmlWriter out;
        out.Text(text);
        ASSERT_EQ(out.str(), expected);
      }
    }
  }
  EXPECT_EQ(HtmlEscape(std::string(33, '<')), [] {
    std::string all;
    for (int i = 0; i < 33; ++i) all += "&lt;";
    return all;
  }());
  EXPECT_EQ(HtmlEscape(""), "");
  EXPECT_EQ(HtmlEscape("no special 中文 at all, longer than sixteen"), "no special 中文 at all, longer than sixteen");
}

TEST(HtmlWriterTest, NumbersAndLiteralAttributesAreWrittenAsTheyStand) {
  for (long long value : {0LL, 7LL, 10LL, 99LL, 100LL, 12345LL, -1LL, -250LL, 9223372036854775807LL}) {
    HtmlWriter out;
    out.Number(value);
    EXPECT_EQ(out.str(), std::to_string(value));
  }
  // A literal value is checked while compiling; any other text is escaped.
  const std::string runtime = "a&b";
  HtmlWriter out;
  out.Void("input", {{"type", "text"}, {"value", runtime}, {"data-x", std::string_view("<")}});
  EXPECT_EQ(out.str(), "<input type=\"text\" value=\"a&amp;b\" data-x=\"&lt;\">");
  static_assert(NeedsNoEscaping("wr-band0 wr-sel") && !NeedsNoEscaping("a\"b"));
}

TEST(HtmlWriterTest, JsonForScriptCannotCloseTheScriptElement) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain 中文", "\"plain 中文\""},
      {"</script><script>x", "\"\\u003c/script\\u003e\\u003cscript\\u003ex\""},
      {"q\"b\\n\n\t\x01", "\"q\\\"b\\\\n\\n\\t\\u0001\""},
      {"a\xE2\x80\xA8" "b", "\"a\\u2028b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonStringForScript(c.in), c.out) << c.in;
}

TEST(FormValuesTest, DecodesUrlEncodedBodies) {
  FormValues form = FormValues::Parse("a=1+2%2B3&b=%E4%B8%AD&flag&a=last&bad=%zz%4&=x");
  EXPECT_EQ(form.Get("a"), "last");
  EXPECT_EQ(form.Get("b"), "中");
  EXPECT_EQ(form.Get("flag"), "");
  EXPECT_EQ(form.Get("bad"), "%zz%4");
  EXPECT_FALSE(form.Get("missing"));
  EXPECT_TRUE(form.Has("flag"));
  EXPECT_EQ(FormValues::Parse("a=1%2").GetOr("a", ""), "1%2");
}

}  // namespace
}  // namespace web
