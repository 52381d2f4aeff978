#pragma once
// Builds HTML text. Text and attribute values from anywhere but the
// program's own literals are escaped; a literal attribute value is checked
// while compiling and written as it stands. Raw() is the one visible way to
// write markup as it stands (fixed markup, or a fragment this writer built).
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace web {

// Escapes the five characters that matter in HTML text and attribute values.
std::string HtmlEscape(std::string_view text);

// A JSON string literal (with quotes) that is also safe inside a <script>
// element: "<", ">" and "&" become \u escapes, so no "</script>" can close it.
std::string JsonStringForScript(std::string_view text);

// True when `text` holds none of the characters HtmlEscape() replaces.
constexpr bool NeedsNoEscaping(std::string_view text) {
  for (char c : text) {
    if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'') return false;
  }
  return true;
}

// An attribute value: a string literal of the program's own is taken as it
// stands (a literal that would need escaping does not compile); any other
// text is escaped when written.
class AttributeValue {
 public:
  template <std::size_t N>
  consteval AttributeValue(const char (&literal)[N]) : text_(literal, N - 1), trusted_(true) {
    if (!NeedsNoEscaping(text_)) throw "an attribute literal must need no escaping";
  }
  AttributeValue(std::string_view text) : text_(text) {}
  AttributeValue(const std::string& text) : text_(text) {}
  AttributeValue(const char* text) : text_(text) {}

  std::string_view text() const { return text_; }
  bool trusted() const { return trusted_; }

 private:
  std::string_view text_;
  bool trusted_ = false;
};

struct Attribute {
  std::string_view name;  // empty: the attribute is left out
  AttributeValue value;
};

class HtmlWriter {
 public:
  using Attributes = std::initializer_list<Attribute>;

  // <tag a="v" ...>; attributes with an empty name are skipped, so a
  // boolean attribute is written conditionally as {on ? "checked" : "", ""}.
  HtmlWriter& Open(std::string_view tag, Attributes attributes = {});
  // <tag a="v" ...> for elements without content (input, meta, br).
  HtmlWriter& Void(std::string_view tag, Attributes attributes = {});
  HtmlWriter& Close(std::string_view tag);
  // Opening tag, escaped text, closing tag.
  HtmlWriter& Element(std::string_view tag, Attributes attributes, std::string_view text);
  HtmlWriter& Text(std::string_view text);
  // A number as decimal text (never needs escaping).
  HtmlWriter& Number(long long value);
  // Markup written unchanged: only for fixed markup of our own, or a
  // fragment an HtmlWriter built.
  HtmlWriter& Raw(std::string_view markup) {
    out_.append(markup.data(), markup.size());
    return *this;
  }
  // Room for `bytes` of output, so that a document of a known size grows once.
  void Reserve(std::size_t bytes) { out_.reserve(bytes); }
  const std::string& str() const { return out_; }
  std::string Take() { return std::move(out_); }
  void Clear() { out_.clear(); }

 private:
  void WriteTag(std::string_view tag, Attributes attributes);
  std::string out_;
};

}  // namespace web
