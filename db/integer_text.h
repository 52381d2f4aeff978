#pragma once
// A number stored as text (SQLite keeps what it was given): decimal digits
// with an optional sign, else the read fails as the pool's reads do.
#include <charconv>
#include <string_view>
#include <system_error>

#include "db/database_error.h"

namespace db {

inline long long IntegerText(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  long long value = 0;
  auto [stop, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || stop != end || begin == end) throw DatabaseError("Database error: Cannot convert data");
  return value;
}

}  // namespace db
