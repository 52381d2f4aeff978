#pragma once
// The shared string table as a LABELSST record sees it. A record holds one
// counted reference on an entry (a stable handle); the table that implements
// this (the model's SST) owns the strings and decides each entry's index in
// the file, which the record only asks for when it is written.

#include <cstdint>
#include <string>
#include <string_view>

#include "xls/common/rich_string.h"

namespace xls::biff {

class StringTable {
 public:
  virtual ~StringTable() = default;

  // Number of strings in the table.
  virtual int32_t Count() const = 0;
  // The entry at table position `index` as loaded.
  virtual int64_t EntryAt(int32_t index) const = 0;
  // The entry of `utf8` with `runs`, created if needed, with one more reference.
  virtual int64_t AddString(std::string_view utf8, const RTFRunList& runs) = 0;
  virtual void AddRef(int64_t entry) = 0;
  // One reference less (never below 0).
  virtual void ReleaseRef(int64_t entry) = 0;
  // The entry's index in the table as last fixed for writing.
  virtual uint32_t EntryIndex(int64_t entry) const = 0;
  virtual std::string EntryText(int64_t entry) const = 0;
  virtual RichString EntryRichString(int64_t entry) const = 0;

 protected:
  StringTable() = default;
  StringTable(const StringTable&) = default;
  StringTable& operator=(const StringTable&) = default;
};

}  // namespace xls::biff
