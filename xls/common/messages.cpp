/*
 * Fills message patterns in one pass from left to right. Inserted text is not scanned again, so a
 * "%s" inside an argument stays as it is.
 */
#include "xls/common/messages.h"

namespace xls::messages {

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd') &&
        next != args.end()) {
      out.append(*next++);
      // Steps onto the placeholder's letter; the loop's own increment then passes it.
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

std::string Format(std::string_view pattern, long long number) {
  const std::string text = std::to_string(number);
  return Format(pattern, {text});
}

}  // namespace xls::messages
