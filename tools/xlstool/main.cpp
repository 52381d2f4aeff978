// xlstool: look into, make and rewrite .xls files with the engine.
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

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

static std::string& PasswordSlot() {
  static std::string password;
  return password;
}

const std::string& Password() { return PasswordSlot(); }

CLI::Option* AddFileArgument(CLI::App& command, const char* name, std::string& path, const char* description) {
  static const CLI::Validator kNotEmpty([](std::string& text) { return text.empty() ? "an empty file name" : ""; },
                                        "");
  return command.add_option(name, path, description)->required()->check(kNotEmpty)->type_name("");
}

static void PrintUsage() {
  std::fprintf(stderr, "usage: xlstool VERB [--password TEXT] ARGS...\n");
  for (const Verb& v : AllVerbs()) std::fprintf(stderr, "  xlstool %s %s\n      %s\n", v.name, v.usage, v.summary);
}

// The verb's usage line, and what its help adds below the options (the ops of edit).
static int VerbUsage(const Verb& verb, const CLI::App& command) {
  std::fprintf(stderr, "usage: xlstool %s [--password TEXT] %s\n", verb.name, verb.usage);
  if (!command.get_footer().empty()) std::fprintf(stderr, "%s", command.get_footer().c_str());
  return 2;
}

// One subcommand per verb, each with the options every verb takes.
struct Command {
  const Verb* verb;
  CLI::App* app;
  VerbRun run;
};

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

// The options a verb's subcommand declares besides --help and --password,
// one roff paragraph each, as its --help lists them.
static void PrintManualOptions(const CLI::App& command) {
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_positional() || option == command.get_help_ptr() || option->check_name("--password")) continue;
    // "N:INT in [1 - ...]" shows as N; a flag takes no value.
    const std::string type = option->get_type_name().substr(0, option->get_type_name().find(':'));
    const bool takes_value = !type.empty() && option->get_expected_min() > 0;
    const std::string value = takes_value ? " \\fI" + Roff(type.c_str()) + "\\fR" : "";
    std::printf(".RS\n.TP\n\\fB%s\\fR%s\n%s.\n.RE\n", Roff(option->get_name().c_str()).c_str(), value.c_str(),
                Roff(option->get_description().c_str()).c_str());
  }
}

// The manual page (roff, section 1) from the same verb table and
// subcommands as the usage and the help; the build writes it with
// `xlstool --manual`.
static void PrintManual(const std::vector<Command>& commands) {
  std::printf(".TH XLSTOOL 1 \"\" \"xlstool\" \"User Commands\"\n"
              ".SH NAME\nxlstool \\- look into, make and rewrite Excel 97\\-2003 workbooks\n"
              ".SH SYNOPSIS\n\\fBxlstool\\fR \\fIVERB\\fR [\\fB\\-\\-password\\fR \\fITEXT\\fR] \\fIARGS\\fR...\n"
              ".SH DESCRIPTION\nReads and writes .xls files (BIFF8 in a compound file) with the weekly report's "
              "own spreadsheet engine. \\fBxlstool\\fR \\fIVERB\\fR \\fB\\-\\-help\\fR lists a verb's "
              "arguments and options.\n.SH OPTIONS\n.TP\n\\fB\\-\\-password\\fR \\fITEXT\\fR\n"
              "The password of a protected workbook (every verb takes it).\n.SH VERBS\n");
  for (const Command& command : commands) {
    const Verb& v = *command.verb;
    std::printf(".TP\n\\fB%s\\fR %s\n%s.\n", Roff(v.name).c_str(), Roff(v.usage).c_str(), Roff(v.summary).c_str());
    PrintManualOptions(*command.app);
  }
  std::printf(".SH EXIT STATUS\n0 on success, 1 when the verb failed, 2 for a wrong command line.\n"
              ".SH SEE ALSO\n\\fBweekly\\-report\\fR(8)\n");
}

static std::vector<Command> DefineCommands(CLI::App& tool) {
  std::vector<Command> commands;
  for (const Verb& verb : AllVerbs()) {
    CLI::App* app = tool.add_subcommand(verb.name, verb.summary);
    app->set_help_flag("-h,--help", "Print this help and stop");
    app->add_option("--password", PasswordSlot(), "The password of a protected workbook")->type_name("TEXT");
    commands.push_back({&verb, app, verb.define(*app)});
  }
  return commands;
}

static const Command* ChosenCommand(const std::vector<Command>& commands) {
  for (const Command& command : commands) {
    if (command.app->parsed()) return &command;
  }
  return nullptr;
}

// The file the verb reads first (its first argument), named with every error.
static std::string FirstFileGiven(const CLI::App& command) {
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_positional() && !option->results().empty()) return option->results().front();
  }
  return "";
}

static int ReportParseError(const std::vector<Command>& commands, const CLI::ParseError& error, const char* first) {
  const Command* command = ChosenCommand(commands);
  if (command == nullptr) {
    std::fprintf(stderr, "xlstool: unknown verb '%s'\n", first);
    PrintUsage();
    return 2;
  }
  if (error.get_exit_code() == 0) {  // VERB --help
    std::fputs(command->app->help("xlstool").c_str(), stdout);
    return 0;
  }
  std::fprintf(stderr, "xlstool %s: %s\n", command->verb->name, error.what());
  return VerbUsage(*command->verb, *command->app);
}

static int RunCommand(const Command& command) {
  try {
    return command.run();
  } catch (const UsageError&) {
    return VerbUsage(*command.verb, *command.app);
  } catch (const std::exception& e) {
    const std::string file = FirstFileGiven(*command.app);
    if (file.empty()) {
      std::fprintf(stderr, "xlstool %s: %s\n", command.verb->name, e.what());
    } else {
      std::fprintf(stderr, "xlstool %s: %s: %s\n", command.verb->name, file.c_str(), e.what());
    }
    return 1;
  }
}

}  // namespace xlstool

int main(int argc, char** argv) {
  using namespace xlstool;
  CLI::App tool{"look into, make and rewrite .xls files", "xlstool"};
  tool.set_help_flag();  // the tool's own usage, below; each verb keeps its --help
  bool help = false;
  bool manual = false;
  tool.add_flag("-h,--help", help);
  tool.add_flag("--manual", manual);  // for the build, which writes the manual page with it
  tool.require_subcommand(0, 1);
  const std::vector<Command> commands = DefineCommands(tool);
  if (argc < 2) {
    PrintUsage();
    return 2;
  }
  try {
    tool.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return ReportParseError(commands, error, argv[1]);
  }
  const Command* command = ChosenCommand(commands);
  if (manual && command == nullptr) {
    PrintManual(commands);
    return 0;
  }
  if (command == nullptr || help) {
    PrintUsage();
    return help ? 0 : 2;
  }
  return RunCommand(*command);
}
