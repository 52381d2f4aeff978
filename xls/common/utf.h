#pragma once
// UTF-8 <-> UTF-16 conversion. The engine's text is UTF-8 at its API and
// UTF-16 inside BIFF8 strings. Invalid UTF-8 bytes become U+FFFD; unpaired
// surrogates in UTF-16 become U+FFFD in UTF-8.

#include <string>
#include <string_view>

namespace xls {

std::u16string Utf8ToUtf16(std::string_view utf8);
// Writes the UTF-16 units of `utf8` to `out`, which has room for
// utf8.size() units (a UTF-8 text never needs more); returns how many it wrote.
size_t Utf8ToUtf16(std::string_view utf8, char16_t* out);
std::string Utf16ToUtf8(std::u16string_view utf16);
// Whether `utf8` has no invalid bytes: then it is the only UTF-8 text of
// its UTF-16 units.
bool IsWellFormedUtf8(std::string_view utf8);

}  // namespace xls
