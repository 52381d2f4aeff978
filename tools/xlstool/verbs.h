#pragma once
// xlstool's verbs. Each verb lives in its own file and registers itself with
// XLSTOOL_VERB; main() gives each one a CLI11 subcommand and runs the one named.

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace xlstool {

// Runs a verb with what the command line gave its arguments; returns the exit code.
using VerbRun = std::function<int()>;

struct Verb {
  const char* name;
  const char* usage;  // arguments after the verb, e.g. "FILE.xls"; for the usage line and the manual page
  const char* summary;
  // Declares the verb's arguments and options on its subcommand and returns
  // what runs the verb once CLI11 has filled them in.
  VerbRun (*define)(CLI::App& command);
};

// Adds a verb to the table that main() uses. Called from static initialisers.
bool RegisterVerb(const Verb& verb);
const std::vector<Verb>& AllVerbs();

// Thrown by a verb for a wrong command line; main() prints the usage.
struct UsageError {};

// The password given with --password (empty without one) for protected files.
const std::string& Password();

// A required positional argument that names a file; an empty name is
// refused as a wrong command line.
CLI::Option* AddFileArgument(CLI::App& command, const char* name, std::string& path, const char* description);

}  // namespace xlstool

#define XLSTOOL_VERB(name, usage, summary, define) \
  static const bool kRegistered_##define = ::xlstool::RegisterVerb({name, usage, summary, define})
