/*
 * Splits a submitted form body into decoded name and value pairs and answers lookups on them.
 * Parse stores repeated names too and does not check the text; that is a separate call,
 * IsValidText, which works on the decoded bytes.
 */
#include "web/form_values.h"

#include "web/form_text.h"

namespace web {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A percent sign without two hex digits after it stays as it is: "50%" and "%zz" come out
    // unchanged, while "%4a" gives 4 * 16 + 10 = 74, the letter J.
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

FormValues FormValues::Parse(std::string_view body) {
  FormValues values;
  while (!body.empty()) {
    // Splitting comes before decoding, so that an escaped %26 or %3D does not act as a separator.
    // Only the first equals sign divides: a=b=c gives the value b=c.
    std::size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    std::string name = Decode(pair.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string{} : Decode(pair.substr(eq + 1));
    values.Add(std::move(name), std::move(value));
  }
  return values;
}

void FormValues::Add(std::string name, std::string value) { values_.emplace(std::move(name), std::move(value)); }

std::optional<std::string> FormValues::Get(std::string_view name) const {
  auto [first, last] = values_.equal_range(name);
  if (first == last) return std::nullopt;
  // Equal keys keep their insertion order in a multimap, so the entry before the end of the range
  // was added last.
  return std::prev(last)->second;
}

std::string FormValues::GetOr(std::string_view name, std::string_view fallback) const {
  auto value = Get(name);
  return value ? *value : std::string(fallback);
}

bool FormValues::Has(std::string_view name) const { return values_.find(name) != values_.end(); }

bool FormValues::IsValidText() const {
  for (const auto& [name, value] : values_) {
    if (!IsValidFormText(name) || !IsValidFormText(value)) return false;
  }
  return true;
}

}  // namespace web
