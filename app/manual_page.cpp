/*
 * Builds the manual page as one roff text: ManualPage writes the fixed sections and calls Options
 * and SettingsFile in between, which both walk the settings table in its own order. Texts from the
 * table and the version pass through Roff, while the literals are roff already, with their hyphens
 * escaped by hand.
 */
#include "app/manual_page.h"

#include <sstream>
#include <string_view>

#include "app/app_info.h"
#include "app/setting_table.h"

namespace app {
namespace {

// Text safe in roff: backslashes doubled, hyphens of names kept literal, no
// line starting with a control character.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      // A bare hyphen may be typeset as a typographic one, which fails when copied into a shell;
      // "--port" becomes "\-\-port".
      out += "\\-";
    } else {
      out += c;
    }
  }
  // The \& prints nothing but moves the dot or quote off the start of the line, where roff would
  // read a request: ".toml" becomes "\&.toml". Only the first character is looked at, so a text
  // should be a single line.
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

void Options(std::ostringstream& page) {
  page << ".SH OPTIONS\n"
          ".TP\n\\fB\\-\\-config\\fR \\fIFILE\\fR\nSettings file (TOML); also \\fBWEEKLY_REPORT_CONFIG\\fR.\n"
          ".TP\n\\fB\\-\\-help\\fR\nPrint the options and the settings file's keys, and exit.\n"
          ".TP\n\\fB\\-\\-version\\fR\nPrint the version and exit.\n";
  for (const SettingDescriptor& setting : SettingTable()) {
    // What is skipped here still appears under SettingsFile, which filters nothing.
    if (setting.flag.empty() || (setting.traits & (kSecret | kAlias))) continue;
    // .TP takes the next line as the tag and the lines after it as the indented body, so the line
    // break between flag and help matters. The full stop is added here, so help texts come without
    // one.
    page << ".TP\n\\fB" << Roff(setting.flag) << "\\fR \\fIVALUE\\fR\n" << Roff(setting.help) << ".\n";
  }
}

void SettingsFile(std::ostringstream& page) {
  page << ".SH SETTINGS FILE\n"
          "Every key is optional. Each value comes from, in rising priority: the built\\-in default, the settings "
          "file, the environment variable, the option.\n";
  std::string_view section;
  for (const SettingDescriptor& setting : SettingTable()) {
    // A heading is written whenever the section differs from that of the setting before, so the
    // settings of one section must stand together in the table; otherwise its heading would appear
    // twice.
    if (setting.section != section) {
      section = setting.section;
      page << ".SS [" << Roff(section) << "]\n";
    }
    page << ".TP\n\\fB" << Roff(setting.key) << "\\fR";
    if (!setting.environment.empty()) page << " (\\fB" << Roff(setting.environment) << "\\fR)";
    page << "\n" << Roff(setting.help) << ".";
    if (setting.traits & kSecret) page << " A secret: never from an option, never logged.";
    page << "\n";
  }
}

}  // namespace

std::string ManualPage() {
  std::ostringstream page;
  page << ".TH WEEKLY\\-REPORT 8 \"\" \"weekly-report " << Roff(kVersion) << "\" \"System Administration\"\n"
       << ".SH NAME\nweekly\\-report \\- the team's weekly task report server\n"
       << ".SH SYNOPSIS\n\\fBweekly\\-report\\fR [\\fIOPTIONS\\fR] [\\fBserve\\fR]\n.br\n"
       << "\\fBweekly\\-report\\fR [\\fIOPTIONS\\fR] \\fBexport \\-\\-out\\fR \\fIFILE.xls\\fR\n.br\n"
       << "\\fBweekly\\-report\\fR [\\fIOPTIONS\\fR] \\fBbackup \\-\\-out\\fR \\fIFILE\\fR\n"
       << ".SH DESCRIPTION\nServes the login and report pages over HTTP until SIGINT or SIGTERM; a stop lets the "
          "requests under way finish first. \\fBexport\\fR writes the report table as an Excel 97\\-2003 workbook. "
          "\\fBbackup\\fR copies an SQLite database consistently while the server runs (SQLite's online backup) "
          "to a file that must not exist; a MariaDB database is dumped with \\fBmariadb\\-dump "
          "\\-\\-single\\-transaction\\fR instead. "
          "\\fBGET /healthz\\fR answers 200 while the database answers; \\fBGET /metrics\\fR gives the metrics in "
          "Prometheus's text format to the addresses of \\fBweb.metrics_clients\\fR.\n";
  Options(page);
  SettingsFile(page);
  page << ".SH FILES\n.TP\n/etc/weekly\\-report/weekly\\-report.toml\nThe settings file of the service, every "
          "setting shown with its default.\n.TP\n/var/lib/weekly\\-report\nThe service's SQLite database.\n"
          ".SH EXIT STATUS\n0 after a stop, 1 when the start failed (the log says why), 2 for a bad setting.\n"
          ".SH SEE ALSO\n\\fBxlstool\\fR(1), \\fBsystemctl\\fR(1), \\fBjournalctl\\fR(1)\n";
  return page.str();
}

}  // namespace app
