#pragma once
// The name keys of the accounts table: filled in for accounts that have none
// (made by an earlier version) at start-up.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace soci {
class session;
}

namespace db {

class Database;

// The stored names of the accounts that have no key.
std::vector<std::string> NamesWithoutKey(soci::session& sql);

// Accounts whose names share one key: none of them gets it (they keep
// logging in by their exact stored name), unless one held it already.
struct NameKeyCollision {
  std::string key;
  std::vector<std::string> names;
};

// Gives every account without a key the key `key_of` makes of its name,
// where no other account has or would get the same key; returns those that
// would. Throws DatabaseError.
std::vector<NameKeyCollision> FillNameKeys(const Database& database,
                                           const std::function<std::string(std::string_view)>& key_of);

}  // namespace db
