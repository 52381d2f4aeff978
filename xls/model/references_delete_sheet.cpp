// References::DeleteSheet: the reference table after a sheet is deleted.
#include <vector>

#include "xls/model/references.h"

namespace xls::model {
namespace {

// The sheet number a reference uses for a deleted sheet.
constexpr uint16_t kDeletedSheet = 0xFFFF;

}  // namespace

void References::DeleteSheet(int index) {
  if (local_sup_book_ < 0) return;
  const auto sheet = static_cast<uint16_t>(index);
  for (ExternRef& ref : extern_refs_) {
    if (ref.SupBookRecord != local_sup_book_) continue;
    // 0xFFFE (the workbook itself) and 0xFFFF (deleted) stay as they are.
    if (ref.FirstSheet >= 0xFFFE || ref.LastSheet >= 0xFFFE) continue;
    if (ref.FirstSheet == sheet && ref.LastSheet == sheet) {
      ref.FirstSheet = kDeletedSheet;
      ref.LastSheet = kDeletedSheet;
    } else if (ref.LastSheet == sheet && ref.FirstSheet < sheet) {
      --ref.LastSheet;  // a range ending on it keeps the sheets before it
    }
  }
}

}  // namespace xls::model
