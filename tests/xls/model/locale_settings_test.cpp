/*
 * Checks how settings are read from a named locale, how strftime patterns turn into number format
 * patterns, and how the process shares one copy of the settings. The reading tests use names that
 * lead to the defaults and a German locale compiled on the spot, which is found through LOCPATH
 * only while it is being read. The pattern and date order tests work on plain strings and need no
 * locale. The last tests go through GetLocaleSettings, whose copy a scoped object replaces and
 * puts back, so that later callers see the earlier values again.
 */
#include "xls/model/locale_settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace xls::model {
namespace {

// A name the system does not know must give the same values as the C locale, not an error.
TEST(LocaleSettingsTest, CLocaleGivesTheChineseDesktopSettings) {
  for (const char* name : {"C", "POSIX", "C.UTF-8", "no_SUCH.locale"}) {
    const LocaleSettings s = ReadLocaleSettings(name);
    EXPECT_EQ(s.currency_string, "¥") << name;
    EXPECT_EQ(s.currency_format, 0) << name;
    EXPECT_EQ(s.negative_currency_format, 2) << name;
    EXPECT_EQ(s.currency_decimals, 2) << name;
    EXPECT_EQ(s.thousand_separator, ",") << name;
    EXPECT_EQ(s.decimal_separator, ".") << name;
    EXPECT_EQ(s.date_separator, "/") << name;
    EXPECT_EQ(s.time_separator, ":") << name;
    EXPECT_EQ(s.short_date_format, "yyyy/M/d") << name;
    EXPECT_EQ(s.short_time_format, "H:mm") << name;
  }
}

// Builds a German locale into a private folder (the machine may have none
// installed) and reads it: every category differs from the defaults.
TEST(LocaleSettingsTest, ReadsAnInstalledLocaleCategoryByCategory) {
  namespace fs = std::filesystem;
  if (!fs::exists("/usr/bin/localedef") || !fs::exists("/usr/share/i18n/locales/de_DE")) {
    GTEST_SKIP() << "no locale sources";
  }
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const fs::path dir = fs::temp_directory_path() / ("locale-test-" + std::to_string(::getpid()));
  LocaleSettings settings;
  fs::create_directories(dir);
  const std::string command =
      "/usr/bin/localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  // Both the exit status and the result are checked. The folder is removed first because
  // GTEST_SKIP returns from the test.
  if (std::system(command.c_str()) != 0 || !fs::exists(dir / "de_DE.UTF-8")) {
    fs::remove_all(dir);
    GTEST_SKIP() << "localedef failed";
  }
  ::setenv("LOCPATH", dir.c_str(), 1);
  {
#if defined(__SANITIZE_ADDRESS__)
    // The C library keeps the LOCPATH search list it builds while loading.
    __lsan::ScopedDisabler library_allocations;
#endif
    // The result goes into a variable declared outside this block, so it outlives the block and
    // can be checked after the cleanup.
    settings = ReadLocaleSettings("de_DE.UTF-8");
  }
  ::unsetenv("LOCPATH");
  // The variable and the folder are gone before the first check, so a failing check leaves neither
  // behind.
  fs::remove_all(dir);

  const LocaleSettings& s = settings;
  EXPECT_EQ(s.currency_string, "€");
  EXPECT_EQ(s.currency_format, 3);            // "1 €"
  EXPECT_EQ(s.negative_currency_format, 8);  // "-1 €"
  EXPECT_EQ(s.currency_decimals, 2);
  EXPECT_EQ(s.thousand_separator, ".");
  EXPECT_EQ(s.decimal_separator, ",");
  EXPECT_EQ(s.date_separator, ".");
  EXPECT_EQ(s.time_separator, ":");
  EXPECT_EQ(s.short_date_format, "dd.MM.yyyy");
  EXPECT_EQ(s.short_time_format, "HH:mm");
  // The German locale defines no morning mark, and the empty text is kept instead of a default.
  EXPECT_EQ(s.time_am_string, "");
}

// ASCII letters outside a conversion are quoted, since a format would read them as codes; Chinese
// characters and punctuation stay bare. The "-" flag gives the short form ("%-d" is "d"), while
// the other flags and the O and E modifiers change nothing. Dropping seconds also takes the
// separator before them ("%H:%M:%S" gives "HH:mm") or the unit after them: in "%H时%M分%S秒" the 秒
// goes and the 分 stays. An unknown conversion such as "%Q" vanishes, but a lone "%" at the end is
// kept.
TEST(LocaleSettingsTest, StrftimePatternsBecomeNumberFormatPatterns) {
  struct Case {
    const char* strftime;
    bool drop_seconds;
    const char* expected;
  } cases[] = {
      {"%m/%d/%Y", false, "MM/dd/yyyy"},
      {"%d.%m.%Y", false, "dd.MM.yyyy"},
      {"%Y-%m-%d", false, "yyyy-MM-dd"},
      {"%F", false, "yyyy-MM-dd"},
      {"%D", false, "MM/dd/yy"},
      {"%-d/%-m/%Y", false, "d/M/yyyy"},
      {"%Y年%m月%d日", false, "yyyy年MM月dd日"},
      {"%H:%M:%S", false, "HH:mm:ss"},
      {"%H:%M:%S", true, "HH:mm"},
      {"%T", true, "HH:mm"},
      {"%r", true, "hh:mm AM/PM"},
      {"%Hh%M", false, "HH\"h\"mm"},
      {"%k.%M.%S", true, "H.mm"},
      {"%H时%M分%S秒", true, "HH时mm分"},
      {"%H时%M分%S秒", false, "HH时mm分ss秒"},
      // Each simple conversion and flag, literal letters, and the odd ends.
      {"%I:%M %p", false, "hh:mm AM/PM"},
      {"%l:%M %P", false, "h:mm AM/PM"},
      {"%-I.%-H", false, "h.H"},
      {"%e %b %Y", false, "d MMM yyyy"},
      {"%a %h %y", false, "ddd MMM yy"},
      {"%A, %B %d", false, "dddd, MMMM dd"},
      {"%_d/%0m/%Od/%Ey/%^a/%#b", false, "dd/MM/dd/yy/ddd/MMM"},
      {"%d%n%m%t%%", false, "dd MM %"},
      {"%R", false, "HH:mm"},
      {"at %H o'clock", false, "\"at\" HH \"o\"'\"clock\""},
      {"%Q%d", false, "dd"},
      {"%d%", false, "dd%"},
      {"%d%-", false, "dd"},
      {"%M%S", true, "mm"},
      {"%S", true, ""},
      {"%H:%M:%S %p", true, "HH:mm AM/PM"},
      {"%M\"%S", true, "mm\""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strftime);
    EXPECT_EQ(NumberPatternFromStrftime(c.strftime, c.drop_seconds), c.expected);
  }
}

// Case does not matter, and a pattern without a date letter has no order.
TEST(LocaleSettingsTest, DateOrderIsTheFirstDateLetter) {
  EXPECT_EQ(DateOrderOf("yyyy/M/d"), DateOrder::kYearMonthDay);
  EXPECT_EQ(DateOrderOf("MM/dd/yyyy"), DateOrder::kMonthDayYear);
  EXPECT_EQ(DateOrderOf("dd.MM.yyyy"), DateOrder::kDayMonthYear);
  EXPECT_EQ(DateOrderOf("D-M-Y"), DateOrder::kDayMonthYear);
  EXPECT_EQ(DateOrderOf("--"), std::nullopt);
}

TEST(LocaleSettingsTest, ScopedSettingsReplaceAndRestoreTheProcessCopy) {
  // This has to be a copy: a reference would follow the replacement and make the last comparison
  // meaningless.
  const LocaleSettings before = GetLocaleSettings();
  LocaleSettings german;
  german.decimal_separator = ",";
  german.thousand_separator = ".";
  {
    ScopedLocaleSettings scoped(german);
    EXPECT_EQ(GetLocaleSettings().decimal_separator, ",");
    EXPECT_EQ(GetLocaleSettings().thousand_separator, ".");
  }
  EXPECT_EQ(GetLocaleSettings(), before);
}

TEST(LocaleSettingsTest, ConcurrentFirstUseSeesOneCopy) {
  std::vector<std::thread> threads;
  std::vector<const LocaleSettings*> seen(8, nullptr);
  for (int i = 0; i < 8; ++i) {
    // Each thread writes its own slot of a vector sized beforehand, so no lock is needed; i is
    // captured by value because the loop goes on changing it.
    threads.emplace_back([&seen, i] { seen[i] = &GetLocaleSettings(); });
  }
  for (auto& t : threads) t.join();
  // Addresses are compared, not contents, so two equal copies would fail. The slots are read only
  // after all threads have joined.
  for (const LocaleSettings* p : seen) EXPECT_EQ(p, seen[0]);
}

}  // namespace
}  // namespace xls::model
