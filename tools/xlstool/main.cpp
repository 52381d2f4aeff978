// xlstool: look into, make and rewrite .xls files with the engine.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/xlstool/verbs.h"

namespace xlstool {

static std::vector<Verb>& Table() {
  static std::vector<Verb> table;
  return table;
}

bool RegisterVerb(const Verb& verb) {
  Table().push_back(verb);
  return true;
}

const std::vector<Verb>& AllVerbs() { return Table(); }

static std::string& PasswordSlot() {
  static std::string password;
  return password;
}

const std::string& Password() { return PasswordSlot(); }

// Takes "--password TEXT" out of the verb's arguments; false when TEXT is missing.
static bool TakePassword(Args& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--password") continue;
    if (i + 1 >= args.size()) return false;
    PasswordSlot() = args[i + 1];
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return true;
  }
  return true;
}

static void PrintUsage() {
  std::fprintf(stderr, "usage: xlstool VERB [--password TEXT] ARGS...\n");
  for (const Verb& v : AllVerbs()) std::fprintf(stderr, "  xlstool %s %s\n      %s\n", v.name, v.usage, v.summary);
}

}  // namespace xlstool

int main(int argc, char** argv) {
  using namespace xlstool;
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    PrintUsage();
    return argc < 2 ? 2 : 0;
  }
  const std::string name = argv[1];
  for (const Verb& verb : AllVerbs()) {
    if (name != verb.name) continue;
    Args args(argv + 2, argv + argc);
    try {
      if (!TakePassword(args)) throw UsageError{};
      return verb.run(args);
    } catch (const UsageError&) {
      std::fprintf(stderr, "usage: xlstool %s [--password TEXT] %s\n", verb.name, verb.usage);
      return 2;
    } catch (const std::exception& e) {
      // The file the verb read first is named with every error.
      if (args.empty()) {
        std::fprintf(stderr, "xlstool %s: %s\n", verb.name, e.what());
      } else {
        std::fprintf(stderr, "xlstool %s: %s: %s\n", verb.name, args[0].c_str(), e.what());
      }
      return 1;
    }
  }
  std::fprintf(stderr, "xlstool: unknown verb '%s'\n", name.c_str());
  PrintUsage();
  return 2;
}
