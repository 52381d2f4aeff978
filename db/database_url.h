#pragma once
// The database address given in the settings:
//   sqlite:PATH                          a file (or ":memory:") on this host
//   mysql://USER@HOST[:PORT]/DATABASE    a MySQL or MariaDB server
//   mysql://USER@HOST1:PORT1,HOST2:PORT2/DATABASE
//                                        the nodes of a cluster, tried in
//                                        this order (an IPv6 host in brackets)
// The password is never part of the address: it comes from the settings file
// or the environment.
#include <string>
#include <string_view>
#include <vector>

namespace db {

enum class Backend { kSqlite, kMysql };

// One server of a MySQL address.
struct DatabaseNode {
  std::string host;  // a name, an IPv4 address or an IPv6 address (without brackets)
  int port = 3306;
};

// A cluster address names at most this many nodes.
inline constexpr std::size_t kMaxDatabaseNodes = 16;

struct DatabaseUrl {
  Backend backend = Backend::kSqlite;
  std::string path;          // sqlite: the database file, or ":memory:"
  std::string user = "mysql";
  std::vector<DatabaseNode> nodes;  // mysql: at least one, in the order they are tried
  std::string database;
};

// Reads an address of one of the two forms above. Throws DatabaseError with a
// message saying what is wrong (unknown scheme, missing host or database, a
// password in the address, a bad port, characters the driver cannot take, too
// many nodes).
DatabaseUrl ParseDatabaseUrl(std::string_view url);

// The address written back without any secret, for logs and messages; a
// cluster address lists every node.
std::string DescribeDatabaseUrl(const DatabaseUrl& url);

// One node as HOST:PORT, an IPv6 host in brackets.
std::string DescribeDatabaseNode(const DatabaseNode& node);

}  // namespace db
