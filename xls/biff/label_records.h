#pragma once
// Records around the shared string table: SST itself and the text cells
// LABELSST (pointing into the table), LABEL and RSTRING (string in the body,
// carried through as loaded).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xls/biff/records.h"
#include "xls/biff/string_table.h"
#include "xls/common/rich_string.h"

namespace xls::biff {

// SST (0x00FC). Body: total count u32 at 0 (not used on reading), unique
// count u32 at 4, then the strings; continued in CONTINUE records.
class SSTRecord final : public BaseRecord {
 public:
  // A body under 8 bytes fails with "Error reading record".
  SSTRecord(uint16_t id, RecordBody data);
  uint32_t Count() const { return count_; }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kUniqueCountOffset = 4;

  uint32_t count_;
};

// LABELSST (0x00FD), 10-byte body: row, column, XF (u16 each), SST index u32
// at 6. In memory the record points at its table entry; the index is written
// into the body when the record is saved.
class LabelSSTRecord final : public CellRecord {
 public:
  // A loaded record, not yet bound to its entry.
  LabelSSTRecord(uint16_t id, RecordBody data);
  // A new cell bound to `sst` with no string yet.
  static std::unique_ptr<LabelSSTRecord> CreateFromData(uint16_t row, uint16_t col, uint16_t xf, StringTable* sst);
  LabelSSTRecord(const LabelSSTRecord& other);
  // Releases its reference on the entry.
  ~LabelSSTRecord() override;

  // Binds a loaded record to entry (index at body offset 6) and adds a
  // reference. An index not below the table's count (a table that holds
  // fewer strings than it counts) leaves the cell without a string: reading
  // or saving it fails with "Error reading Excel records. File invalid".
  void AttachToSST(StringTable* sst);

  std::string AsString() const;
  void SetAsString(std::string_view utf8);
  RichString AsRichString() const;
  void SetAsRichString(const RichString& value);
  // Reads as an empty text; setting it does nothing.
  std::string AsRTF() const { return {}; }
  void SetAsRTF(std::string_view) {}

  Variant GetValue() const override;
  // Stores the value's text (numbers as their text) in the table.
  void SetValue(const Variant& value) override;
  void SaveToStream(ByteWriter& workbook) override;

  int64_t SSTEntry() const { return p_sst_entry_; }
  StringTable* GetSST() const { return sst_; }

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  void SetEntry(int64_t entry);

  // Throws the file-invalid error for a cell whose string the table lacks.
  void CheckHasString() const;

  int64_t p_sst_entry_ = -1;
  StringTable* sst_ = nullptr;
  bool missing_string_ = false;
};

// LABEL (0x0204): row, column, XF, then the string with a 2-byte length at 6.
class LabelRecord final : public CellRecord {
 public:
  using CellRecord::CellRecord;
  Variant GetValue() const override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

// RSTRING (0x00D6): like LABEL, followed by a u16 run count and 4-byte runs.
class RStringRecord final : public CellRecord {
 public:
  using CellRecord::CellRecord;
  Variant GetValue() const override;
  RichString AsRichString() const;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;
};

}  // namespace xls::biff
