#pragma once
// A consistent copy of an SQLite database while other connections write to
// it, through SQLite's online backup API: the copy is the database as one
// moment saw it, write-ahead log included.
#include <filesystem>
#include <string>

namespace db {

// Copies the SQLite database of `url` (sqlite:PATH) to `out`. The copy is
// written beside `out` under a scratch name and only then linked in as
// `out`, so that nothing half-written is ever there, and an `out` that
// exists already is never replaced: that throws DatabaseError, as does any
// failure (the scratch file is removed). A MySQL address throws
// DatabaseError saying to use mariadb-dump instead.
void BackUpSqlite(const std::string& url, const std::filesystem::path& out);

}  // namespace db
