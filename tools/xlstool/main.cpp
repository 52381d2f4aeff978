// xlstool: look into, make and rewrite .xls files with the engine.
#include <cstdio>
#include <exception>
#include <string>

#include <CLI/CLI.hpp>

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

// Reads the options every verb takes (--password TEXT) with CLI11 and leaves
// the rest to the verb, in order; false when such an option is malformed.
static bool TakeCommonOptions(const Verb& verb, Args& args) {
  CLI::App options{verb.summary, std::string("xlstool ") + verb.name};
  options.allow_extras();
  options.set_help_flag();  // -h and --help are left to the verb
  options.add_option("--password", PasswordSlot(), "The password of a protected workbook");
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    options.parse(reversed);
  } catch (const CLI::ParseError&) {
    return false;
  }
  args = options.remaining();
  return true;
}

static void PrintUsage() {
  std::fprintf(stderr, "usage: xlstool VERB [--password TEXT] ARGS...\n");
  for (const Verb& v : AllVerbs()) std::fprintf(stderr, "  xlstool %s %s\n      %s\n", v.name, v.usage, v.summary);
}

// Roff escapes: a backslash and a hyphen print as themselves.
static std::string Roff(const char* text) {
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\\') {
      out += "\\e";
    } else if (*c == '-') {
      out += "\\-";
    } else {
      out += *c;
    }
  }
  return out;
}

// The manual page (roff, section 1) from the same verb table as the usage;
// the build writes it with `xlstool --manual`.
static void PrintManual() {
  std::printf(".TH XLSTOOL 1 \"\" \"xlstool\" \"User Commands\"\n"
              ".SH NAME\nxlstool \\- look into, make and rewrite Excel 97\\-2003 workbooks\n"
              ".SH SYNOPSIS\n\\fBxlstool\\fR \\fIVERB\\fR \\fIARGS\\fR...\n"
              ".SH DESCRIPTION\nReads and writes .xls files (BIFF8 in a compound file) with the weekly report's "
              "own spreadsheet engine.\n.SH VERBS\n");
  for (const Verb& v : AllVerbs()) {
    std::printf(".TP\n\\fB%s\\fR %s\n%s.\n", Roff(v.name).c_str(), Roff(v.usage).c_str(), Roff(v.summary).c_str());
  }
  std::printf(".SH EXIT STATUS\n0 on success, 1 when the verb failed, 2 for a wrong command line.\n"
              ".SH SEE ALSO\n\\fBweekly\\-report\\fR(8)\n");
}

}  // namespace xlstool

int main(int argc, char** argv) {
  using namespace xlstool;
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    PrintUsage();
    return argc < 2 ? 2 : 0;
  }
  const std::string name = argv[1];
  if (name == "--manual") {
    PrintManual();
    return 0;
  }
  for (const Verb& verb : AllVerbs()) {
    if (name != verb.name) continue;
    Args args(argv + 2, argv + argc);
    try {
      if (!TakeCommonOptions(verb, args)) throw UsageError{};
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
