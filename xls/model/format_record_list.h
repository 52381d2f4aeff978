#pragma once
// The FORMAT records of the workbook globals (number formats with their ids).
// Lookups and additions sort the list by id, so a workbook whose formats were
// used writes its FORMAT records in ascending id order.

#include <memory>
#include <string>

#include "xls/biff/format_record.h"
#include "xls/biff/record_list.h"

namespace xls::model {

inline constexpr int kFirstCustomFormatId = 164;

class FormatRecordList : public biff::BaseRecordList {
 public:
  int Add(std::unique_ptr<biff::FormatRecord> record);
  biff::FormatRecord* Format(int position) const { return static_cast<biff::FormatRecord*>((*this)[position]); }

  bool Sorted() const { return sorted_; }
  // Orders the records by format id, ascending (stable).
  void Sort();
  // Binary search for `format_id` (sorting first if needed): true and its
  // position, or false and the insertion position.
  bool Find(int format_id, int& index);

  // Id of the number format `fmt` (UTF-8): an equal FORMAT record's id, else a
  // built-in id (so "" is 0), else a new FORMAT record with the next id from 164.
  int AddFormat(const std::string& fmt);
  // Text of a format id: its FORMAT record, else the built-in text, else "".
  std::string GetFormat(int format_id);

 private:
  bool sorted_ = true;
};

}  // namespace xls::model
