#pragma once
// The database address given in the settings:
//   sqlite:PATH                          a file (or ":memory:") on this host
//   mysql://USER@HOST[:PORT]/DATABASE    a MySQL or MariaDB server
// The password is never part of the address: it comes from the settings file
// or the environment.
#include <string>
#include <string_view>

namespace db {

enum class Backend { kSqlite, kMysql };

struct DatabaseUrl {
  Backend backend = Backend::kSqlite;
  std::string path;          // sqlite: the database file, or ":memory:"
  std::string user = "mysql";
  std::string host;
  int port = 3306;
  std::string database;
};

// Reads an address of one of the two forms above. Throws DatabaseError with a
// message saying what is wrong (unknown scheme, missing host or database, a
// password in the address, a bad port, characters the driver cannot take).
DatabaseUrl ParseDatabaseUrl(std::string_view url);

// The address written back without any secret, for logs and messages.
std::string DescribeDatabaseUrl(const DatabaseUrl& url);

}  // namespace db
