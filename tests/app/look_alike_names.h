#pragma once
// Spellings that look like "alice" to a reader, and whether a name may be
// spelt so; the ones that may are all one account, stored as `stored`.
#include <string>

namespace wr_test {

struct LookAlike {
  const char* what;
  std::string typed;
  bool refused;
  std::string stored;  // when not refused
};

inline const LookAlike kLookAlikes[] = {
    {"plain", "alice", false, "alice"},
    {"capital", "Alice", false, "Alice"},
    {"all capitals", "ALICE", false, "ALICE"},
    {"trailing blank", "alice ", false, "alice"},
    {"leading blank", " alice", false, "alice"},
    {"full-width", "\xef\xbd\x81\xef\xbd\x8c\xef\xbd\x89\xef\xbd\x83\xef\xbd\x85", false, "alice"},
    {"full-width capitals", "\xef\xbc\xa1\xef\xbc\xac\xef\xbc\xa9\xef\xbc\xa3\xef\xbc\xa5", false, "ALICE"},
    {"no-break space", "alice\xc2\xa0", false, "alice"},
    {"ideographic space", "\xe3\x80\x80" "alice", false, "alice"},
    {"zero-width space", "al\xe2\x80\x8bice", true, ""},
    {"zero-width joiner", "al\xe2\x80\x8dice", true, ""},
    {"byte order mark", "\xef\xbb\xbf" "alice", true, ""},
    {"right-to-left override", "\xe2\x80\xae" "alice", true, ""},
    {"Cyrillic a", "\xd0\xb0lice", true, ""},
    {"private use", "alice\xee\x80\x80", true, ""},
    {"control", "ali\x1b" "ce", true, ""},
};

}  // namespace wr_test
