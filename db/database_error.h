#pragma once
// The one exception type of the database layer.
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

}  // namespace db
