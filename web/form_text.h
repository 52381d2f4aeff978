#pragma once
// Checks on the texts a browser submits: well-formed UTF-8 and their length
// in characters. Every field of a form passes them before a page reads it.
#include <cstddef>
#include <string_view>

namespace web {

// True when `text` is well-formed UTF-8 and holds no NUL: overlong forms,
// surrogates, code points above U+10FFFF and cut-off sequences are not.
bool IsValidFormText(std::string_view text);

// True when `text` holds a control character (C0, DEL or C1) other than tab:
// none belongs in a one-line field. Expects valid UTF-8.
bool HasLineControl(std::string_view text);

// The number of characters (code points) of well-formed UTF-8 `text`.
std::size_t CharacterCount(std::string_view text);

}  // namespace web
