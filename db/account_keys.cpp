/*
 * Gives accounts without a name key the key computed from their name, and reports the names that
 * cannot have one. FillNameKeys groups the keyless names by computed key, looks up who already
 * holds each key, and lets GiveKey write it where a single name claims a free one. Reads and
 * writes run as separate database calls, so a key can be taken in between; GiveKey detects that
 * and the name is then reported as a collision.
 */
#include "db/account_keys.h"

#include <soci/soci.h>

#include <map>

#include "db/database.h"
#include "db/database_error.h"

namespace db {
namespace {

// The longest key the MySQL column holds, in characters; a longer one is
// left out as a collision would be.
constexpr std::size_t kMaxKeyBytes = 768;

std::vector<std::string> HoldersOf(soci::session& sql, const std::string& key) {
  std::vector<std::string> names;
  soci::rowset<std::string> rows = (sql.prepare << "SELECT uname FROM xs_user WHERE uname_key = :k", soci::use(key));
  for (const std::string& name : rows) names.push_back(name);
  return names;
}

// False when the key is taken meanwhile (another process starting too).
bool GiveKey(const Database& database, const std::string& name, const std::string& key) {
  // Byte-wise on MySQL too: only this exact row.
  const char* statement = database.backend() == Backend::kMysql
                              ? "UPDATE xs_user SET uname_key = :k WHERE uname = :u AND BINARY uname = :u "
                                "AND uname_key IS NULL"
                              : "UPDATE xs_user SET uname_key = :k WHERE uname = :u AND uname_key IS NULL";
  try {
    database.Run([&](soci::session& sql) { sql << statement, soci::use(key, "k"), soci::use(name, "u"); });
    return true;
  } catch (const DatabaseError&) {
    // A failed update may mean that the key now has a holder, so that is looked up before
    // deciding. With no holder the failure had another cause, and the original error goes on to
    // the caller.
    bool taken = false;
    database.Run([&](soci::session& sql) { taken = !HoldersOf(sql, key).empty(); });
    if (taken) return false;
    throw;
  }
}

}  // namespace

std::vector<std::string> NamesWithoutKey(soci::session& sql) {
  std::vector<std::string> names;
  soci::rowset<std::string> rows = (sql.prepare << "SELECT uname FROM xs_user WHERE uname_key IS NULL");
  for (const std::string& name : rows) names.push_back(name);
  return names;
}

std::vector<NameKeyCollision> FillNameKeys(const Database& database,
                                           const std::function<std::string(std::string_view)>& key_of) {
  std::map<std::string, std::vector<std::string>> by_key;
  database.Run([&](soci::session& sql) {
    for (std::string& name : NamesWithoutKey(sql)) by_key[key_of(name)].push_back(std::move(name));
  });
  std::vector<NameKeyCollision> collisions;
  // If key_of maps two keyless names to one key, names.size() is 2 and neither gets it. An empty
  // or overlong key is reported too, even for a single name.
  for (auto& entry : by_key) {
    const std::string& key = entry.first;
    std::vector<std::string>& names = entry.second;
    std::vector<std::string> holders;
    database.Run([&](soci::session& sql) { holders = HoldersOf(sql, key); });
    const bool alone = names.size() == 1 && holders.empty() && !key.empty() && key.size() <= kMaxKeyBytes;
    if (alone && GiveKey(database, names.front(), key)) continue;
    // GiveKey has just lost the key, so the holders read earlier are out of date; reading again
    // puts the new holder into the report.
    if (alone) database.Run([&](soci::session& sql) { holders = HoldersOf(sql, key); });
    names.insert(names.end(), holders.begin(), holders.end());
    collisions.push_back(NameKeyCollision{key, std::move(names)});
  }
  return collisions;
}

}  // namespace db
