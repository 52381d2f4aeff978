// xlstool: look into, make and rewrite .xls files with the engine.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/xlstool/verbs.h"

namespace xlstool {

// A function-local static is built on first use, so verbs can register during static
// initialisation of other source files, whatever order those run in.
static std::vector<Verb>& Table() {
  static std::vector<Verb> table;
  return table;
}

// The constant result lets a call serve as the initialiser of a namespace-scope variable.
bool RegisterVerb(const Verb& verb) {
  Table().push_back(verb);
  return true;
}

const std::vector<Verb>& AllVerbs() { return Table(); }

static void PrintUsage() {
  std::fprintf(stderr, "usage: xlstool VERB ARGS...\n");
  for (const Verb& v : AllVerbs()) std::fprintf(stderr, "  xlstool %s %s\n      %s\n", v.name, v.usage, v.summary);
}

}  // namespace xlstool

int main(int argc, char** argv) {
  using namespace xlstool;
  // Requested help exits with 0, a missing verb with 2.
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    PrintUsage();
    return argc < 2 ? 2 : 0;
  }
  const std::string name = argv[1];
  for (const Verb& verb : AllVerbs()) {
    if (name != verb.name) continue;
    try {
      // Skips the program name and the verb; the list is empty when nothing follows.
      return verb.run(Args(argv + 2, argv + argc));
    } catch (const UsageError&) {
      // Wrong usage exits with 2, while other failures print their message and exit with 1.
      std::fprintf(stderr, "usage: xlstool %s %s\n", verb.name, verb.usage);
      return 2;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "xlstool %s: %s\n", verb.name, e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "xlstool: unknown verb '%s'\n", name.c_str());
  PrintUsage();
  return 2;
}
