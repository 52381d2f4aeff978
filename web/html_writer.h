#pragma once
// Builds HTML text. Everything that goes through Text() and attribute values
// is escaped; Raw() is the one visible way to write markup as it stands.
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

class HtmlWriter {
 public:
  using Attributes = std::initializer_list<std::pair<std::string_view, std::string_view>>;

  // <tag a="v" ...>; attributes with an empty name are skipped, so a
  // boolean attribute is written conditionally as {on ? "checked" : "", ""}.
  HtmlWriter& Open(std::string_view tag, Attributes attributes = {});
  // <tag a="v" ...> for elements without content (input, meta, br).
  HtmlWriter& Void(std::string_view tag, Attributes attributes = {});
  HtmlWriter& Close(std::string_view tag);
  // Opening tag, escaped text, closing tag.
  HtmlWriter& Element(std::string_view tag, Attributes attributes, std::string_view text);
  HtmlWriter& Text(std::string_view text);
  // Markup written unchanged: only for fixed markup of our own.
  HtmlWriter& Raw(std::string_view markup);
  // Room for `bytes` of output, so that a document of a known size grows once.
  void Reserve(std::size_t bytes) { out_.reserve(bytes); }
  const std::string& str() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  void WriteTag(std::string_view tag, Attributes attributes);
  std::string out_;
};

}  // namespace web
