/*
 * Checks the text that belongs to a built-in number format id, how date formats are derived from a
 * locale's short date pattern, and the default palette. Ids 14 and 22 take their text from the
 * locale settings in force, which a ScopedLocaleSettings object supplies, so their tests build the
 * settings first and ask while the scope is alive.
 */
#include "xls/model/builtin_formats.h"

#include <gtest/gtest.h>

#include "xls/biff/default_palette.h"
#include "xls/common/xls_error.h"
#include "xls/model/locale_settings.h"

namespace xls::model {
namespace {

TEST(BuiltInFormatsTest, FixedTexts) {
  EXPECT_EQ(BuiltInFormat(0), "");
  EXPECT_EQ(BuiltInFormat(2), "0.00");
  EXPECT_EQ(BuiltInFormat(13), "# ?\?/??");
  EXPECT_EQ(BuiltInFormat(40), "#,##0.00 _$;[Red]-#,##0.00 _$");
  EXPECT_EQ(BuiltInFormat(49), "@");
  // Ids without a fixed text give an empty string, not an error, even below zero or past 49.
  for (int id : {5, 6, 7, 8, 23, 36, 41, 44, 50, -1}) EXPECT_EQ(BuiltInFormat(id), "") << id;
}

TEST(BuiltInFormatsTest, LocaleDateFormatFollowsTheFirstDateLetter) {
  EXPECT_EQ(LocaleDateFormat("yyyy/M/d", "/", ":", false), "YYYY/mm/dd");
  EXPECT_EQ(LocaleDateFormat("M/d/yyyy", "/", ":", true), "mm/dd/YYYY hh:mm");
  EXPECT_EQ(LocaleDateFormat("dd.MM.yyyy", ".", ":", false), "dd.mm.YYYY");
  // The letters "gg" are passed over and "D" puts the day first. The year is added although the
  // pattern has none, and the time uses its own separator.
  EXPECT_EQ(LocaleDateFormat("gg D-M", "-", ".", true), "dd-mm-YYYY hh.mm");
  EXPECT_EQ(LocaleDateFormat("---", "/", ":", false), "");
}

TEST(BuiltInFormatsTest, DateIdsFollowTheLocaleCopy) {
  LocaleSettings settings;
  settings.short_date_format = "dd.MM.yyyy";
  settings.date_separator = ".";
  settings.time_separator = ":";
  {
    ScopedLocaleSettings scope(settings);
    EXPECT_EQ(BuiltInFormat(14), "dd.mm.YYYY");
    EXPECT_EQ(BuiltInFormat(22), "dd.mm.YYYY hh:mm");
  }
  settings.short_date_format = "";
  ScopedLocaleSettings scope(settings);
  EXPECT_EQ(BuiltInFormat(14), "mm/dd/YYYY");  // no order in the pattern: the fall-back
  EXPECT_EQ(BuiltInFormat(22), "mm/dd/YYYY hh:mm");
}

TEST(PaletteTest, DefaultColours) {
  EXPECT_EQ(biff::DefaultPaletteColor(0), 0x000000u);
  EXPECT_EQ(biff::DefaultPaletteColor(1), 0xFFFFFFu);
  EXPECT_EQ(biff::DefaultPaletteColor(2), 0x0000FFu);  // red in the low byte
  EXPECT_EQ(biff::DefaultPaletteColor(55), 0x333333u);
  try {
    biff::DefaultPaletteColor(56);
    FAIL();
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "The index \"56\" of the property \"Palette index\" is not in the range 0-55");
  }
}

}  // namespace
}  // namespace xls::model
