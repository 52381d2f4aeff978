/*
 * Loads Settings from several layers and turns them back into text. LoadSettings parses the
 * command line first, then fills one optional value per table row from the settings file, the
 * environment and the flags, each layer overwriting the one before. Only the surviving values go
 * through Store into Settings, whose members otherwise keep their defaults, and CheckTogether then
 * compares settings with each other. The row index in SettingTable ties values, flag texts and
 * options together. Mistakes, and requests such as --help, leave as SettingsExit.
 */
#include "app/settings.h"

#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <toml++/toml.h>

#include "app/app_info.h"
#include "app/log_levels.h"
#include "app/manual_page.h"
#include "app/setting_table.h"

namespace app {
namespace {

// The status SettingsExit carries for a settings mistake; help, version and manual page carry 0.
constexpr int kBadSettings = 2;

// [[noreturn]] lets FromText, Value and ReadSettingsFile end in a call to it with no return
// behind.
[[noreturn]] void Bad(const std::string& message) { throw SettingsExit(kBadSettings, message); }

std::string KeyOf(const SettingDescriptor& setting) {
  return std::string(setting.section) + "." + std::string(setting.key);
}

// How messages name a setting.
std::string Label(const SettingDescriptor& setting) {
  // The session timeout row gives "the session timeout (seconds)"; a row without a label, such as
  // read_timeout, gives "database.read_timeout (seconds)".
  std::string label = setting.label.empty() ? KeyOf(setting) : std::string(setting.label);
  if (setting.traits & kSeconds) label += " (seconds)";
  return label;
}

std::string KindName(SettingKind kind) {
  switch (kind) {
    case SettingKind::kInteger:
      return "an integer";
    case SettingKind::kText:
      return "a text";
    case SettingKind::kBoolean:
      return "true or false";
    case SettingKind::kTextList:
      return "a list of texts";
  }
  return "";
}

std::optional<long long> ParseInteger(std::string_view text) {
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not belong to the number, so the end is
  // compared too: "86x" would otherwise pass as 86. A number too large for long long comes back as
  // an error code.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A list given as one text: items between commas, blanks around them dropped.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string_view> pieces;
  boost::algorithm::split(pieces, text, boost::algorithm::is_any_of(","));
  std::vector<std::string> items;
  for (std::string_view piece : pieces) {
    std::string_view item = boost::algorithm::trim_copy_if(piece, boost::algorithm::is_any_of(" "));
    // "a, ,b" gives a and b. An empty text gives an empty list, which still replaces the list of a
    // lower layer.
    if (!item.empty()) items.emplace_back(item);
  }
  return items;
}

// A value of the environment or the command line; `where` names its source.
SettingValue FromText(const SettingDescriptor& setting, const std::string& text, const std::string& where) {
  switch (setting.member.kind) {
    case SettingKind::kInteger:
      if (std::optional<long long> value = ParseInteger(text)) return *value;
      break;
    case SettingKind::kBoolean:
      if (text == "true" || text == "false") return text == "true";
      break;
    case SettingKind::kText:
      return text;
    case SettingKind::kTextList:
      return SplitList(text);
  }
  // Reached by integers and booleans that did not parse; a text is returned as it stands, so its
  // content is never quoted here.
  Bad(where + " must be " + KindName(setting.member.kind) + ", not \"" + text + "\"");
}

// ---- settings file ----

class SettingsFile {
 public:
  SettingsFile(std::string path, toml::table table) : path_(std::move(path)), table_(std::move(table)) {}

  // Every section and key must be one of the table's.
  void CheckKeys() const {
    for (const auto& [section_name, node] : table_) {
      std::string section(section_name.str());
      bool known_section = false;
      for (const SettingDescriptor& setting : SettingTable()) known_section = known_section || setting.section == section;
      if (!known_section) Bad(Where(section) + ": unknown section");
      // Guards the as_table() dereference below: "server = 5" names a known section but is no
      // table.
      if (!node.is_table()) Bad(Where(section) + " must be a table");
      for (const auto& [key_name, value] : *node.as_table()) {
        std::string key(key_name.str());
        bool known = false;
        for (const SettingDescriptor& setting : SettingTable()) {
          known = known || (setting.section == section && setting.key == key);
        }
        if (!known) Bad(Where(section + "." + key) + ": unknown setting");
      }
    }
  }

  std::optional<SettingValue> Value(const SettingDescriptor& setting) const {
    // Indexing a missing section gives an empty view that can be indexed again, so an absent
    // section and an absent key both end as nullopt.
    toml::node_view<const toml::node> node = table_[setting.section][setting.key];
    if (!node) return std::nullopt;
    switch (setting.member.kind) {
      case SettingKind::kInteger:
        // Types are strict in the file: port = "86" is refused, though the same text from the
        // environment is parsed. The test also ensures that value() has something to return.
        if (node.is_integer()) return node.value<long long>().value();
        break;
      case SettingKind::kText:
        if (node.is_string()) return node.value<std::string>().value();
        break;
      case SettingKind::kBoolean:
        if (node.is_boolean()) return node.value<bool>().value();
        break;
      case SettingKind::kTextList:
        if (const toml::array* array = node.as_array()) return List(*array, setting);
        break;
    }
    Bad(Where(KeyOf(setting)) + " must be " + KindName(setting.member.kind));
  }

 private:
  std::vector<std::string> List(const toml::array& array, const SettingDescriptor& setting) const {
    std::vector<std::string> items;
    for (const toml::node& item : array) {
      // One item of another type fails the whole list. Items are kept as written, blanks and empty
      // texts included, unlike in SplitList.
      if (!item.is_string()) Bad(Where(KeyOf(setting)) + " must be " + KindName(setting.member.kind));
      items.push_back(item.value<std::string>().value());
    }
    return items;
  }

  std::string Where(const std::string& key) const { return "settings file " + path_ + ": " + key; }

  std::string path_;
  toml::table table_;
};

SettingsFile ReadSettingsFile(const std::string& path) {
  try {
    return SettingsFile(path, toml::parse_file(path));
  } catch (const toml::parse_error& error) {
    std::ostringstream message;
    message << "settings file " << path << ": " << error.description();
    // toml++ counts lines from 1, so 0 means that the error has no place in the text.
    if (error.source().begin.line > 0) message << " (line " << error.source().begin.line << ")";
    Bad(message.str());
  }
}

// ---- help ----

std::string Footer() {
  std::ostringstream text;
  text << "Settings come from, in rising priority: the built-in defaults, the settings\n"
          "file (--config FILE or WEEKLY_REPORT_CONFIG), the environment, the command line.\n"
          "Options may stand before or after the subcommand.\n\n"
          "Settings file (TOML), every key optional, and the environment variable of each:";
  std::string_view section;
  for (const SettingDescriptor& setting : SettingTable()) {
    if (setting.section != section) {
      section = setting.section;
      text << "\n  [" << section << "]";
    }
    // setw holds for the next output only, so it pads the key to 36 columns and leaves what
    // follows alone.
    text << "\n    " << std::left << std::setw(36) << setting.key;
    if (setting.traits & kAlias) {
      text << "(" << setting.help << ")";
    } else {
      text << setting.environment;
    }
  }
  text << "\n\nThe database password and the initial password of self-registered accounts\n"
          "are secrets: they are read from the settings file or the environment only.\n"
          "Registration with an empty password box uses the initial password and fails\n"
          "when none is set.";
  return text.str();
}

std::string TypeName(SettingKind kind) {
  switch (kind) {
    case SettingKind::kInteger:
      return "INT";
    case SettingKind::kText:
      return "TEXT";
    case SettingKind::kBoolean:
      return "true|false";
    case SettingKind::kTextList:
      return "A,B,...";
  }
  return "";
}

// ---- one value per setting, layer over layer ----

using Values = std::vector<std::optional<SettingValue>>;

void ReadEnvironment(const EnvironmentLookup& environment, Values& values) {
  std::span<const SettingDescriptor> table = SettingTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].environment.empty()) continue;
    const std::string name(table[i].environment);
    // A variable that is set but empty counts as given: it replaces the file's text, and for an
    // integer it is an error.
    if (std::optional<std::string> text = environment(name)) {
      values[i] = FromText(table[i], *text, "environment variable " + name);
    }
  }
}

void Store(const SettingDescriptor& setting, const SettingValue& value, Settings& settings) {
  // The range is tested before store, whose cast to the member's type could cut off a number too
  // large. Both ends are allowed: port 65535 passes, 65536 does not.
  if (setting.member.kind == SettingKind::kInteger) {
    const long long number = std::get<long long>(value);
    if (number < setting.range.low || number > setting.range.high) {
      Bad(Label(setting) + " must be from " + std::to_string(setting.range.low) + " to " +
          std::to_string(setting.range.high) + ", not " + std::to_string(number));
    }
  }
  try {
    setting.member.store(settings, value);
  } catch (const std::invalid_argument& error) {
    Bad(error.what());
  }
}

// Rules between settings, once every value is in.
void CheckTogether(Settings& settings) {
  // An empty initial password is the same as none.
  if (settings.accounts.initial_password && settings.accounts.initial_password->empty()) {
    settings.accounts.initial_password.reset();
  }
  const AccountSettings& accounts = settings.accounts;
  // Defaults take part in these tests, since they run on the finished Settings. With the defaults
  // the help names, login_first_delay = 1000 alone fails against a login_max_delay of 900. Equal
  // values pass.
  if (accounts.login_max_delay_seconds < accounts.login_first_delay_seconds) {
    Bad("accounts.login_max_delay must not be less than accounts.login_first_delay");
  }
  if (accounts.login_forget_after_seconds < accounts.login_max_delay_seconds) {
    Bad("accounts.login_forget_after must not be less than accounts.login_max_delay");
  }
}

std::string Mask(const std::optional<std::string>& secret) {
  // An empty secret reads as none, and a set one shows neither its text nor its length.
  return secret && !secret->empty() ? "(set)" : "(none)";
}

}  // namespace

EnvironmentLookup ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    // Copied, because later changes to the environment may invalidate getenv's pointer. An empty
    // value is returned as empty, not as unset.
    return std::string(value);
  };
}

Settings LoadSettings(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return LoadSettings(args, ProcessEnvironment());
}

Settings LoadSettings(const std::vector<std::string>& args, const EnvironmentLookup& environment) {
  std::span<const SettingDescriptor> table = SettingTable();
  CLI::App cli{"weekly-report: the team's weekly task report server", "weekly-report"};
  cli.footer(Footer());
  cli.set_version_flag("--version", std::string(AppBanner()), "Print the version and stop");
  // For the build, which writes the manual page with it; not in the help.
  bool manual = false;
  cli.add_flag("--manual", manual)->group("");
  std::string config;
  CLI::Option* config_option = cli.add_option("--config", config, "Settings file (TOML)")->type_name("FILE");
  // CLI11 writes into these elements through references, so the vector gets its final size here.
  // Each flag is taken as text and goes through FromText, so flags and environment share one
  // syntax and a boolean needs its value: --web-metrics false.
  std::vector<std::string> flag_texts(table.size());
  std::vector<CLI::Option*> flag_options(table.size(), nullptr);
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Secrets would show in the process list and the shell's history.
    if (table[i].flag.empty() || (table[i].traits & kSecret)) continue;
    flag_options[i] = cli.add_option(std::string(table[i].flag), flag_texts[i], std::string(table[i].help))
                          ->type_name(TypeName(table[i].member.kind));
  }
  // Options of the program are taken after a subcommand too.
  cli.add_subcommand("serve", "Run the web server (what happens without a subcommand)")->fallthrough();
  CLI::App* export_command = cli.add_subcommand("export", "Write the report table to an Excel 97-2003 workbook");
  export_command->fallthrough();
  std::string export_out;
  export_command->add_option("--out", export_out, "The workbook to write (.xls)")->required()->type_name("FILE");
  CLI::App* backup_command =
      cli.add_subcommand("backup", "Copy the SQLite database consistently while the server runs (MariaDB: see mariadb-dump)");
  backup_command->fallthrough();
  std::string backup_out;
  backup_command->add_option("--out", backup_out, "The copy to write; it must not exist")->required()->type_name("FILE");
  cli.require_subcommand(0, 1);

  std::vector<const char*> argv;
  // The parser skips the first entry as the program's name, so empty args still need one.
  argv.push_back(args.empty() ? "weekly-report" : args.front().c_str());
  for (std::size_t i = 1; i < args.size(); ++i) argv.push_back(args[i].c_str());
  try {
    // The help and version types derive from ParseError, so they are caught before it; behind it
    // they would end as a settings mistake.
    cli.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    throw SettingsExit(0, cli.help());
  } catch (const CLI::CallForAllHelp&) {
    throw SettingsExit(0, cli.help("", CLI::AppFormatMode::All));
  } catch (const CLI::CallForVersion&) {
    throw SettingsExit(0, std::string(AppBanner()));
  } catch (const CLI::ParseError& error) {
    Bad(std::string(error.what()) + "\nRun with --help for the list of settings.");
  }

  // Comes before the file and the environment are read, so a bad setting there cannot stop the
  // manual page.
  if (manual) throw SettingsExit(0, ManualPage());
  Settings settings;
  Values values(table.size());
  // A --config on the command line hides WEEKLY_REPORT_CONFIG entirely; an empty path from either
  // reads no file.
  std::optional<std::string> config_path =
      config_option->count() > 0 ? std::optional<std::string>(config) : environment("WEEKLY_REPORT_CONFIG");
  if (config_path && !config_path->empty()) {
    SettingsFile file = ReadSettingsFile(*config_path);
    file.CheckKeys();
    // Fills every slot, also with nullopt, so it has to run before the environment and the flags
    // or it would wipe their values.
    for (std::size_t i = 0; i < table.size(); ++i) values[i] = file.Value(table[i]);
    settings.config_file = *config_path;
  }
  ReadEnvironment(environment, values);
  for (std::size_t i = 0; i < table.size(); ++i) {
    // count() tells a flag that was given from one left out, which an empty text alone could not.
    if (flag_options[i] != nullptr && flag_options[i]->count() > 0) {
      values[i] = FromText(table[i], flag_texts[i], std::string(table[i].flag));
    }
  }
  // Ranges are tested only now, on the value that won: port = 99999 in the file is never tested
  // when --port 8080 is given. A wrong type in the file has already been refused by Value.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (values[i]) Store(table[i], *values[i], settings);
  }
  CheckTogether(settings);

  if (export_command->parsed()) {
    settings.command.name = "export";
    settings.command.export_out = export_out;
  }
  if (backup_command->parsed()) {
    settings.command.name = "backup";
    settings.command.backup_out = backup_out;
  }
  return settings;
}

std::string DescribeSettings(const Settings& settings) {
  std::ostringstream text;
  std::string_view section;
  for (const SettingDescriptor& setting : SettingTable()) {
    // An alias shares its member with another row and would show the same value twice.
    if (setting.traits & kAlias) continue;
    if (setting.section != section) {
      text << (section.empty() ? "" : "\n") << "[" << setting.section << "]";
      section = setting.section;
    }
    std::optional<std::string> value = setting.member.show(settings);
    text << " " << setting.key << "=";
    if (setting.traits & kSecret) {
      text << Mask(value);
    } else {
      text << value.value_or("(default)");
    }
  }
  text << "\ncommand=" << settings.command.name;
  if (settings.command.name == "export") text << " out=" << settings.command.export_out;
  if (settings.config_file) text << "\nconfig=" << *settings.config_file;
  return text.str();
}

void ApplyLogLevel(const LogSettings& log) {
  // Entry i has to be the level that kLogLevels[i] names. The size follows kLogLevels, so a name
  // added there without a level here would get the value 0, which is trace.
  static constexpr std::array<spdlog::level::level_enum, kLogLevels.size()> kLevels = {
      spdlog::level::trace, spdlog::level::debug,    spdlog::level::info, spdlog::level::warn,
      spdlog::level::err,   spdlog::level::critical, spdlog::level::off};
  for (std::size_t i = 0; i < kLogLevels.size(); ++i) {
    if (log.level == kLogLevels[i]) {
      spdlog::set_level(kLevels[i]);
      return;
    }
  }
  // Levels given by a source have already passed CheckLogLevel; this catches a LogSettings filled
  // in another way.
  Bad("unknown log level \"" + log.level + "\"");
}

}  // namespace app
