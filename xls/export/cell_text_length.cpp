#include "xls/export/cell_text_length.h"

#include <algorithm>
#include <string_view>

#include "xls/common/utf.h"

namespace xls::exporter {
namespace {

// UTF-8 decodes in steps of at most 4 bytes that look at most 3 bytes ahead
// and give one UTF-16 unit per at most 3 bytes (4 bytes give two). So the
// first kCutPrefix bytes of a text decode, over their first
// kMaxCellTextLength + 1 units, exactly as the whole text does: a text of
// any size is cut after converting only this much.
constexpr std::size_t kCutPrefix = 3 * (kMaxCellTextLength + 1) + 6;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

std::string CutToCellTextLength(std::string utf8) {
  // A UTF-8 text never has more UTF-16 units than bytes.
  if (utf8.size() <= kMaxCellTextLength) return utf8;
  const std::size_t prefix = std::min(utf8.size(), kCutPrefix);
  std::u16string units = Utf8ToUtf16(std::string_view(utf8).substr(0, prefix));
  if (units.size() <= kMaxCellTextLength) return utf8;  // then the prefix was the whole text
  std::size_t keep = kMaxCellTextLength;
  if (IsHighSurrogate(units[keep - 1])) --keep;
  units.resize(keep);
  return Utf16ToUtf8(units);
}

}  // namespace xls::exporter
