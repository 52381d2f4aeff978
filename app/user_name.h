#pragma once
// User names as accounts compare them: one name, one account, on every
// backend. A typed name is trimmed and NFKC-normalised (full-width letters,
// no-break spaces and composed or decomposed accents all become one
// spelling); its key, which uniqueness and login compare, is that name
// case-folded (NFKC_Casefold), so letter case does not tell accounts apart.
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct UserName {
  std::string name;  // as stored and shown
  std::string key;   // as compared
};

// The name to store for `typed`, or nothing when it holds a character no
// name may hold: a control, format (zero-width, byte order mark, direction
// override) or private-use character, or letters of scripts mixed the way
// look-alike names mix them (a Cyrillic letter among Latin ones). An empty
// result name means `typed` was blank. Expects valid UTF-8.
std::optional<UserName> NormalizeUserName(std::string_view typed);

// The key of any name, valid or not (stored by an earlier version, or typed
// at a login): trimmed, NFKC-normalised and case-folded; format characters
// such as zero-width spaces fold away.
std::string UserNameKey(std::string_view name);

}  // namespace app
