#pragma once
// The number formats with ids 0 to 49 that need no FORMAT record. Ids 14 and
// 22 (short date, short date with time) follow the host's regional settings.

#include <string>
#include <string_view>

namespace xls::model {

inline constexpr int kBuiltInFormatCount = 50;

// Text of built-in format `id` (0 to 49); empty for ids without a text and for
// ids outside 0 to 49. Ids 14 and 22 come from the process-wide locale copy.
std::string BuiltInFormat(int id);

// The text of id 14 (with_time false) or 22 (true) for a short date pattern:
// the first of y, m, d (either case) in the pattern decides the order of the
// parts. Returns the empty text when the pattern holds none of them.
std::string LocaleDateFormat(std::string_view short_date_pattern, std::string_view date_separator,
                             std::string_view time_separator, bool with_time);

}  // namespace xls::model
