#pragma once
// The exception types of the database layer.
#include <stdexcept>
#include <string>

namespace db {

// A failure of the database: it cannot be reached, a statement fails, a
// constraint rejects a value, no connection is free. what() is a clear English
// message that names the operation and the backend's reason; it never carries
// statement texts or bound values (those may hold passwords), so it can be
// shown on an error page and logged as it is.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The server aborted the transaction to resolve a conflict with another one
// (a deadlock, or a cluster's certification of a concurrent write on another
// node). Nothing of the transaction was kept, so it may be run again.
class DatabaseConflict : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

}  // namespace db
