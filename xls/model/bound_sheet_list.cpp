/*
 * Keeps the sheet records and the index of their names in step. Operations that can be refused
 * check the index or the name before the records change, so a rejected call does not leave a
 * record without its name.
 */
#include "xls/model/bound_sheet_list.h"

#include <string>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::model {

void BoundSheetList::Clear() {
  sheet_names_.Clear();
  bound_sheets_.Clear();
}

void BoundSheetList::Add(std::unique_ptr<biff::BoundSheetRecord> record) {
  // The name goes first: a duplicate throws here, before the record joins the list.
  sheet_names_.Add(record->SheetName());
  bound_sheets_.Add(std::move(record));
}

int BoundSheetList::AddNew(uint16_t option_flags, const std::u16string& name) {
  return InsertNew(Count(), option_flags, name);
}

int BoundSheetList::InsertNew(int before, uint16_t option_flags, const std::u16string& name) {
  // Count() itself is allowed and appends, which is how AddNew uses it.
  if (before < 0 || before > Count()) {
    throw XlsError(messages::Format(messages::kInvalidSheetNumber,
                                    {std::to_string(before), "0", std::to_string(Count())}));
  }
  const std::u16string valid = SheetNameList::MakeValidSheetName(name);
  // Built before the name is taken, so a failure leaves the list as it was.
  std::unique_ptr<biff::BoundSheetRecord> record = biff::BoundSheetRecord::CreateNew(option_flags, valid);
  const std::u16string unique = sheet_names_.AddUniqueName(valid);
  if (unique != valid) record->SetSheetName(unique);  // not in the list yet: no size to adapt
  bound_sheets_.Insert(before, std::move(record));
  return before;
}

biff::BoundSheetRecord& BoundSheetList::Sheet(int index) const {
  if (index < 0 || index >= Count()) {
    throw XlsError(messages::Format(messages::kInvalidSheetNumber,
                                    {std::to_string(index), "0", std::to_string(Count() - 1)}));
  }
  return static_cast<biff::BoundSheetRecord&>(*bound_sheets_[index]);
}

void BoundSheetList::SetSheetName(int index, const std::u16string& name) {
  biff::BoundSheetRecord& record = Sheet(index);
  const std::u16string valid = SheetNameList::MakeValidSheetName(name);
  // Renaming the index first lets a name in use throw while the record still has its old name.
  // AdaptSize then keeps the list's stored total in line with the rebuilt record.
  sheet_names_.Rename(record.SheetName(), valid);
  bound_sheets_.AdaptSize(record.SetSheetName(valid));
}

void BoundSheetList::Delete(int index) {
  // The name is read from the record, so it must be removed before the record is deleted.
  sheet_names_.DeleteSheet(Sheet(index).SheetName());
  bound_sheets_.Delete(index);
}

}  // namespace xls::model
