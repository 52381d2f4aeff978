// The glance of the typed cell text conversion against its full readers,
// under locale settings taken from the input (fuzz/locale_input.h): every
// text the glance settles as plain text must read as text when the number,
// Boolean and date-time readers run in full, and with the glance the
// reading must be the same as without.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/locale_input.h"
#include "xls/model/locale_settings.h"
#include "xls/text/cell_text_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view text;
  const xls::model::LocaleSettings locale = fuzz_input::LocaleFromInput(data, size, text);
  using xls::text::TextKind;
  const TextKind full = xls::text::ReadTextKind(text, locale, /*glance=*/false);
  const TextKind glanced = xls::text::ReadTextKind(text, locale, /*glance=*/true);
  if (full != glanced) __builtin_trap();
  return 0;
}
