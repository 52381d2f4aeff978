#include "xls/common/messages.h"

#include <fmt/args.h>
#include <fmt/format.h>

namespace xls::messages {

namespace {

// The message's placeholders ("%s", "%d") as fmt's fields, its braces
// escaped. Only the first `available` placeholders become fields: one
// without a value stays as written, as the message text has it.
std::string FieldPattern(std::string_view pattern, size_t available) {
  std::string out;
  out.reserve(pattern.size() + 8);
  size_t fields = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd') && fields < available) {
      out += "{}";
      ++fields;
      ++i;
    } else if (c == '{' || c == '}') {
      out.append(2, c);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args) {
  fmt::dynamic_format_arg_store<fmt::format_context> values;
  for (const std::string_view arg : args) values.push_back(arg);
  return fmt::vformat(FieldPattern(pattern, args.size()), values);
}

std::string Format(std::string_view pattern, long long number) {
  return fmt::format(fmt::runtime(FieldPattern(pattern, 1)), number);
}

}  // namespace xls::messages
