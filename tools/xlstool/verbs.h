#pragma once
// xlstool's verbs. Each verb lives in its own file and registers itself with
// XLSTOOL_VERB; main() dispatches on the first argument.

#include <string>
#include <vector>

namespace xlstool {

using Args = std::vector<std::string>;

struct Verb {
  const char* name;
  const char* usage;  // arguments after the verb, e.g. "FILE.xls"
  const char* summary;
  int (*run)(const Args& args);  // args after the verb; returns the exit code
};

// Adds a verb to the table that main() uses. Called from static initialisers.
bool RegisterVerb(const Verb& verb);
const std::vector<Verb>& AllVerbs();

// Thrown by a verb for a wrong command line; main() prints the usage.
struct UsageError {};

// The password given with --password (empty without one) for protected files.
const std::string& Password();

}  // namespace xlstool

#define XLSTOOL_VERB(name, usage, summary, fn) \
  static const bool kRegistered_##fn = ::xlstool::RegisterVerb({name, usage, summary, fn})
