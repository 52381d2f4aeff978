#pragma once
// The typed cell text conversion behind the facade's SetCellString: decides
// whether a cell's text is a number (with thousands separators, a percent
// sign, the currency string or an exponent), a Boolean, a date-time or plain
// text, and stores a cell of that kind with a number format that shows it
// the way it was written.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "xls/common/cell_format.h"
#include "xls/model/locale_settings.h"
#include "xls/text/cell_text_target.h"

namespace xls::text {

// Stores `text` at (row, col) as the value it reads as, with format `fm`
// (its number format replaced where the reading needs one). `date_format`
// and `time_format` are the number formats of date and time cells; empty
// means the locale's short date / short time format. Raises nothing of its
// own; errors of the target's cell storage pass through.
void SetCellString(CellTextTarget& target, int row, int col, std::string_view text, const CellFormat& fm,
                   std::string_view date_format, std::string_view time_format,
                   const model::LocaleSettings& locale = model::GetLocaleSettings());

// What a date-time reading shows (a date, a time or both) and its OLE day serial.
struct DateTimeShown {
  double serial = 0;
  bool has_date = false;
  bool has_time = false;
};

// The number formats date-time cells are shown with (empty: the locale's
// short date / short time format) and the locale they are read under.
struct DateTimeFormats {
  std::string_view date;
  std::string_view time;
  const model::LocaleSettings* locale = nullptr;
};

// The XFs of date-time cells of one format by what they show, for the date
// and time formats last asked with (the given ones, or the locale's short
// ones in their place); others forget them. -1: not looked up yet.
class DateTimeXfMemo {
 public:
  int& XfFor(const DateTimeShown& shown, const DateTimeFormats& formats);

 private:
  std::array<int, 4> xf_ = {-1, -1, -1, -1};  // by date (1) + time (2)
  std::string date_;
  std::string time_;
};

// What a caller that stores many cells with one format remembers between
// calls, so that later cells skip the XF lookup: the XF index
// `target.AddFormat(fm)` gave, the XF of the last copy of `fm` with a
// number format of its own, and the XFs of its date-time cells (a column of
// dates asks for the same one each time, whose number format is then built
// once). -1: not looked up yet.
struct FormatXfMemo {
  int xf = -1;
  std::string number_format;  // of the copy in `number_format_xf`
  int number_format_xf = -1;
  DateTimeXfMemo date_time;
};

// The same with a memo. The caller starts it empty and empties it
// (FormatXfMemo{}) whenever `fm` changes. `text` is taken: a plain text
// cell keeps it without a copy.
void SetCellString(CellTextTarget& target, int row, int col, std::string&& text, const CellFormat& fm,
                   FormatXfMemo& memo, std::string_view date_format, std::string_view time_format,
                   const model::LocaleSettings& locale = model::GetLocaleSettings());

// The same for a text the caller keeps: a plain text cell gets it as a view
// (CellTextTarget::SetCellTextX).
void SetCellStringView(CellTextTarget& target, int row, int col, std::string_view text, const CellFormat& fm,
                       FormatXfMemo& memo, std::string_view date_format, std::string_view time_format,
                       const model::LocaleSettings& locale = model::GetLocaleSettings());

// The same without a format: numbers and date-times take the cell's present
// format (XF 0's for a new cell); Booleans and texts keep the cell's format.
void SetCellString(CellTextTarget& target, int row, int col, std::string_view text, std::string_view date_format,
                   std::string_view time_format, const model::LocaleSettings& locale = model::GetLocaleSettings());

// A text accepted as a date and/or time: its OLE day serial and the number
// format that shows it (short date, short time, or both with a blank between).
struct DateTimeReading {
  double serial = 0;
  std::string format;
};

// The date-time reading of the conversion: `text` is already trimmed.
// Rejects texts the date parser does not accept, dotted numbers that parse
// as a time only, and texts with neither a date nor a time mark.
std::optional<DateTimeReading> ReadDateTime(std::string_view text, std::string_view date_format,
                                            std::string_view time_format, const model::LocaleSettings& locale);

// What a cell text reads as. With `glance` (as SetCellString reads it), a
// text whose first bytes rule out every typed reading is text at once;
// without, the Boolean and date-time readers run in full and the number
// reading checks only what a number starts with (the check that the glance
// refuses nothing a reader accepts).
enum class TextKind { kNumber, kBoolean, kDateTime, kText };
TextKind ReadTextKind(std::string_view text, const model::LocaleSettings& locale, bool glance);
// The glance: false when the trimmed `text` starts with nothing a number,
// a Boolean or a date-time can start with under `locale`.
bool MayBeTypedText(std::string_view trimmed, const model::LocaleSettings& locale);

}  // namespace xls::text
