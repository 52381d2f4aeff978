// The literal parts of a number-format section and the test for a date-time
// section, shared by both halves of the display.
#include "xls/model/number_format_parts.h"

namespace xls::model::format_parts {
namespace {

// Bytes of the UTF-8 character at `pos` (1 for a stray byte).
size_t CharacterLength(std::string_view s, size_t pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return pos + length > s.size() ? s.size() - pos : length;
}

}  // namespace

bool IsElapsedBracket(std::string_view section, size_t pos) {
  if (pos + 2 >= section.size() || section[pos] != '[') return false;
  const char letter = Lower(section[pos + 1]);
  if (letter != 'h' && letter != 'm' && letter != 's') return false;
  size_t end = pos + 1;
  while (end < section.size() && Lower(section[end]) == letter) ++end;
  return end < section.size() && section[end] == ']';
}

bool TakeLiteral(std::string_view section, size_t& pos, std::string& out) {
  const char c = section[pos];
  if (c == '"') {
    const size_t close = section.find('"', pos + 1);
    const size_t end = close == std::string_view::npos ? section.size() : close;
    out.append(section.substr(pos + 1, end - pos - 1));
    pos = end == section.size() ? end : end + 1;
    return true;
  }
  if (c == '\\' || c == '_' || c == '*') {
    const size_t length = pos + 1 < section.size() ? CharacterLength(section, pos + 1) : 0;
    if (c == '\\') out.append(section.substr(pos + 1, length));
    if (c == '_') out += ' ';  // room as wide as the character; a blank is near enough
    pos += 1 + length;
    return true;
  }
  if (c == '[' && !IsElapsedBracket(section, pos)) {
    const size_t close = section.find(']', pos);
    const size_t end = close == std::string_view::npos ? section.size() : close;
    const std::string_view inner = section.substr(pos + 1, end - pos - 1);
    // [$text-locale] shows its text (a currency symbol); colours, conditions
    // and other tags show nothing.
    if (!inner.empty() && inner[0] == '$') out.append(inner.substr(1, inner.find('-') - 1));
    pos = end == section.size() ? end : end + 1;
    return true;
  }
  return false;
}

bool IsDateTimeSection(std::string_view section) {
  std::string ignored;
  for (size_t pos = 0; pos < section.size();) {
    if (IsElapsedBracket(section, pos)) return true;
    if (TakeLiteral(section, pos, ignored)) continue;
    const char c = Lower(section[pos]);
    if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's') return true;
    if (c == 'a' && pos + 2 < section.size() && Lower(section[pos + 1]) == 'a' && Lower(section[pos + 2]) == 'a') {
      return true;  // aaa: the weekday
    }
    ++pos;
  }
  return false;
}

}  // namespace xls::model::format_parts
