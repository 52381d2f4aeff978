// Fuzzes the typed cell text conversion and its date and number readers with
// arbitrary texts under a few locales: nothing may crash, hang or throw.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xls/text/cell_text_conversion.h"
#include "xls/text/date_parser.h"
#include "xls/text/number_reading.h"

namespace {

// Drops every value written and gives fixed answers to format queries, so it carries nothing from
// one input to the next.
class NullTarget : public xls::text::CellTextTarget {
 public:
  void SetCellValue(int, int, const xls::Variant&) override {}
  void SetCellValueX(int, int, const xls::CellValue&) override {}
  int GetCellFormat(int, int) override { return -1; }
  xls::CellFormat GetFormatList(int) override { return {}; }
  int AddFormat(const xls::CellFormat&) override { return 15; }
};

// The remainder by 3 picks one of three settings: 0 keeps the defaults, 1 uses a dot for
// thousands, dates and times alike, 2 has a thousand separator two bytes long (a no-break space in
// UTF-8). Byte 7, for example, gives 1.
xls::model::LocaleSettings Locale(uint8_t pick) {
  xls::model::LocaleSettings s;
  if (pick % 3 == 1) {
    s.decimal_separator = ",";
    s.thousand_separator = ".";
    s.date_separator = ".";
    s.time_separator = ".";
    s.short_date_format = "dd.MM.yyyy";
  } else if (pick % 3 == 2) {
    s.short_date_format = "M/d/yyyy";
    s.thousand_separator = "\xC2\xA0";
    s.currency_string = "";
  }
  return s;
}

}  // namespace

// The first byte selects the locale and the rest is the cell text, so an empty input is left
// before data[0] is read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const xls::model::LocaleSettings locale = Locale(data[0]);
  // The view may be empty, hold NUL bytes or invalid UTF-8, and has no terminator after it.
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  (void)xls::text::ParseDateTime(text, locale);
  (void)xls::text::ReadLocaleNumber(text, locale.decimal_separator);
  NullTarget target;
  xls::text::SetCellString(target, 1, 1, text, xls::CellFormat{}, "", "", locale);
  xls::text::SetCellString(target, 1, 1, text, "", "AMPM", locale);
  return 0;
}
