#pragma once
// FORMULA (0x0006): row, column, XF (u16 each), cached result (8 bytes),
// options (u16), reserved (u32), then the parsed expression. The result is a
// double unless bytes 6-7 of it are 0xFFFF; then byte 0 is its kind: 0 text
// (in the STRING record that follows), 1 Boolean, 2 error, 3 empty text, and
// byte 2 holds the Boolean or error code.
//
// A loaded formula is carried through with the records that belong to it and
// written back as loaded: FORMULA, then its SHRFMLA, ARRAY or TABLE record,
// then its STRING record.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/records.h"

namespace xls::biff {

class FormulaRecord : public CellRecord {
 public:
  static constexpr uint16_t kId = kIdFormula;
  static constexpr uint16_t kMinBodySize = 20;

  // From file data; a body under 20 bytes fails with "Record with ID 0x%x is invalid".
  FormulaRecord(uint16_t id, RecordBody data);
  FormulaRecord(const FormulaRecord& other);

  // The cached result: a number, a text (the STRING record's, or empty), a
  // Boolean or the error text.
  Variant GetValue() const override;

  // ARRAY or TABLE after the formula (called by the record reader).
  void AttachFollower(std::unique_ptr<BaseRecord> follower) override;
  // The SHRFMLA record that followed this formula in the file.
  void AttachSharedFormula(std::unique_ptr<BaseRecord> shared_formula);
  // The STRING record holding the text result; it is written back after the formula.
  void AttachStringRecord(std::unique_ptr<BaseRecord> string_record);
  // SHRFMLA, ARRAY and TABLE records, in the order they were read.
  int FollowerCount() const { return static_cast<int>(followers_.size()); }
  const BaseRecord& Follower(int index) const { return *followers_[static_cast<size_t>(index)]; }
  BaseRecord& Follower(int index) { return *followers_[static_cast<size_t>(index)]; }
  bool HasStringRecord() const { return string_record_ != nullptr; }
  // Drops a follower (a shared formula whose cells now carry their own expressions).
  void RemoveFollower(int index);

  // A new formula cell: `rpn` tokens and their `extra` data, no valid result
  // yet. The cached result is an empty text and the formula is marked to be
  // calculated whenever the workbook is (fAlwaysCalc), so readers that trust
  // cached results still read a value and calculating readers replace it.
  static std::unique_ptr<FormulaRecord> CreateNew(uint16_t row, uint16_t col, uint16_t xf,
                                                  const std::vector<uint8_t>& rpn, const std::vector<uint8_t>& extra);
  // The parsed expression: its token bytes (size from the record) and the extra data after them.
  uint16_t TokenSize() const { return GetU16At(kTokenSizeOffset); }
  std::span<const uint8_t> Expression() const;
  // The options word (fAlwaysCalc 0x0001, fShrFmla 0x0008).
  uint16_t Options() const { return GetU16At(kOptionsOffset); }

  void SaveToStream(ByteWriter& workbook) override;
  int64_t TotalSize() const override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  static constexpr size_t kResultOffset = 6;
  // The Boolean or error code of a result that is not a number.
  static constexpr size_t kResultValueOffset = 8;
  // Bytes 6-7 of the result: 0xFFFF when it is not a number.
  static constexpr size_t kResultMarkerOffset = 12;
  static constexpr size_t kOptionsOffset = 14;
  static constexpr size_t kTokenSizeOffset = 20;
  static constexpr size_t kTokensOffset = 22;

  std::vector<std::unique_ptr<BaseRecord>> followers_;
  std::unique_ptr<BaseRecord> string_record_;
};

}  // namespace xls::biff
