// The shared strings of the streamed road against the table in memory, for
// texts from the input: each text gets the id of its first occurrence and
// only that (a hash may match for different texts; the bytes decide; texts
// are the same when their UTF-16 is, as malformed bytes are dropped), and
// the save writes the bytes the table in memory writes, with the same
// indexes. Byte 0 bit 0: the smallest memory bound, so the strings spill to
// a file; the rest are texts ended by 0x1F, each added twice over.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "xls/common/utf.h"
#include "xls/common/byte_stream.h"
#include "xls/model/spilled_strings.h"
#include "xls/model/sst.h"

namespace {

std::vector<std::string_view> TextsOf(std::string_view input) {
  std::vector<std::string_view> texts;
  while (!input.empty()) {
    const size_t end = input.find('\x1f');
    texts.push_back(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const fuzz::ScratchFolder folder("spilled-strings-fuzz");
  const size_t bound = (data[0] & 1) != 0 ? xls::model::SpilledStrings::kMinimumBound : size_t{64} << 20;
  std::vector<std::string_view> texts = TextsOf(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const size_t first_round = texts.size();
  for (size_t i = 0; i < first_round; ++i) texts.push_back(texts[i]);

  xls::model::SST sst;
  xls::model::SpilledStrings spilled(folder.path(), bound);
  std::map<std::u16string, uint32_t> first_ids;
  std::map<uint32_t, std::u16string> texts_by_id;
  std::vector<int64_t> entries;
  std::vector<uint32_t> ids;
  for (std::string_view text : texts) {
    bool table_refused = false;
    bool spilled_refused = false;
    try {
      entries.push_back(sst.AddString(std::string(text)));
    } catch (const std::exception&) {
      table_refused = true;
    }
    uint32_t id = 0;
    try {
      id = spilled.AddText(text);
    } catch (const std::exception&) {
      spilled_refused = true;
    }
    if (table_refused != spilled_refused) __builtin_trap();
    if (table_refused) return 0;
    const std::u16string utf16 = xls::Utf8ToUtf16(text);
    const auto [known, is_new] = first_ids.emplace(utf16, id);
    if (known->second != id) __builtin_trap();  // a repeat with another id
    const auto [owner, id_is_new] = texts_by_id.emplace(id, utf16);
    if (is_new != id_is_new) __builtin_trap();  // another text with this id
    ids.push_back(id);
  }
  xls::MemoryWriter expected;
  xls::MemoryWriter actual;
  sst.SaveToStream(expected);
  spilled.SaveToStream(actual);
  if (expected.bytes() != actual.bytes()) __builtin_trap();
  for (size_t i = 0; i < ids.size(); ++i) {
    if (spilled.FinalIndex(ids[i]) != sst.EntryIndex(entries[i])) __builtin_trap();
  }
  return 0;
}
