// References::DeleteSheet: the reference table after a sheet is deleted.
#include <vector>

#include "xls/biff/sup_book_record.h"
#include "xls/common/little_endian.h"
#include "xls/model/references.h"

namespace xls::model {
namespace {

// The sheet number a reference uses for a deleted sheet.
constexpr uint16_t kDeletedSheet = 0xFFFF;

}  // namespace

void References::DeleteSheet(int index, int sheet_count) {
  if (local_sup_book_ < 0) return;
  biff::SupBookRecord* local = SupBook(local_sup_book_);
  std::vector<uint8_t> body = local->Data().ToVector();
  // Set, not counted down: some writers store a wrong count to begin with.
  PutU16(body.data(), static_cast<uint16_t>(sheet_count));
  local->SetData(biff::RecordBody(body));  // same size: no list to adapt
  const auto sheet = static_cast<uint16_t>(index);
  for (ExternRef& ref : extern_refs_) {
    if (ref.SupBookRecord != local_sup_book_) continue;
    // 0xFFFE (the workbook itself) and 0xFFFF (deleted) stay as they are.
    if (ref.FirstSheet >= 0xFFFE || ref.LastSheet >= 0xFFFE) continue;
    if (ref.FirstSheet == sheet && ref.LastSheet == sheet) {
      ref.FirstSheet = kDeletedSheet;
      ref.LastSheet = kDeletedSheet;
      continue;
    }
    // A range keeps the sheets that remain of it.
    if (ref.FirstSheet > sheet) --ref.FirstSheet;
    if (ref.LastSheet >= sheet && ref.LastSheet > 0) --ref.LastSheet;
  }
}

}  // namespace xls::model
