/*
 * Holds the table through which formulas name sheets: each entry pairs a SUPBOOK index with a
 * first and last sheet. Loading appends SUPBOOK records, hangs each EXTERNNAME on the latest one
 * and collects the EXTERNSHEET entries. The index of the local SUPBOOK decides which entries
 * follow when sheets move. Saving rebuilds the EXTERNSHEET records from the entries, and the size
 * methods must predict exactly what saving writes.
 */
#include "xls/model/references.h"

#include <algorithm>
#include <string>

#include "xls/biff/record_ids.h"
#include "xls/common/little_endian.h"
#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::model {
namespace {

constexpr int kRefSize = 6;
// Sheet numbers from here up mark a deleted sheet (or none): they never move.
constexpr uint16_t kDeletedSheet = 0xFFFE;

}  // namespace

void References::Clear() {
  sup_books_.Clear();
  extern_refs_.clear();
  local_sup_book_ = -1;
}

void References::AddSupBook(std::unique_ptr<biff::SupBookRecord> record) {
  // Asked before the move below, after which `record` is null. If several local SUPBOOKs arrive,
  // the last one counts.
  const bool local = record->IsLocal();
  const int index = sup_books_.Add(std::move(record));
  if (local) local_sup_book_ = index;
}

void References::AddExternName(std::unique_ptr<biff::ExternNameRecord> record) {
  if (sup_books_.Count() == 0) ThrowFileInvalid();
  biff::SupBookRecord* sup_book = SupBook(sup_books_.Count() - 1);
  // Taken now because the record is handed over on the next line, while the list's total still has
  // to grow by its size.
  const int64_t size = record->TotalSize();
  sup_book->AddExternName(std::move(record));
  sup_books_.AdaptSize(size);  // the SUPBOOK counts its EXTERNNAME records
}

void References::AddExternSheet(const biff::BaseRecord& record) {
  const biff::BaseRecord* current = &record;
  int32_t ofs = 0;
  uint8_t count_bytes[2];
  biff::ReadRecordMem(current, ofs, 2, count_bytes);
  const uint16_t count = GetU16(count_bytes);
  // Entries gather here first, so a read that throws partway adds nothing to the table.
  std::vector<ExternRef> refs;
  refs.reserve(count);
  for (int i = 0; i < count; ++i) {
    uint8_t ref[kRefSize];
    biff::ReadRecordMem(current, ofs, kRefSize, ref);
    refs.push_back(ExternRef{GetU16(ref), GetU16(ref + 2), GetU16(ref + 4)});
  }
  extern_refs_.insert(extern_refs_.end(), refs.begin(), refs.end());
}

void References::ShiftSheets(int position, int delta) {
  if (local_sup_book_ < 0 || delta == 0) return;
  biff::SupBookRecord* local = SupBook(local_sup_book_);
  local->SetSheetCount(static_cast<uint16_t>(std::max(0, local->SheetCount() + delta)));
  // Moves one sheet number in place. With position 2 and delta 1, a reference to sheets 1 to 3
  // becomes 1 to 4, since only its last sheet lies at or after the position.
  auto shift = [&](uint16_t& sheet) {
    if (sheet >= kDeletedSheet || sheet < position) return;
    sheet = static_cast<uint16_t>(std::max(0, sheet + delta));
  };
  for (ExternRef& ref : extern_refs_) {
    if (ref.SupBookRecord != local_sup_book_) continue;
    shift(ref.FirstSheet);
    shift(ref.LastSheet);
  }
}

// The first record costs a 4-byte header and the 2-byte count, each further one just a header.
// 1371 references need one CONTINUE: 6 + 8226 + 4 = 8236 bytes; 1370 need none, as 1369 / 1370 is
// 0.
int64_t References::ExternSheetSize() const {
  const int64_t n = static_cast<int64_t>(extern_refs_.size());
  if (n == 0) return 0;
  const int64_t continues = (n - 1) / kMaxRefsPerRecord;
  return 6 + kRefSize * n + 4 * continues;
}

void References::SaveExternSheet(ByteWriter& data_stream) const {
  const size_t n = extern_refs_.size();
  if (n == 0) return;
  size_t written = 0;
  bool first = true;
  while (written < n) {
    const size_t chunk = std::min(n - written, static_cast<size_t>(kMaxRefsPerRecord));
    std::vector<uint8_t> body;
    body.reserve(2 + chunk * kRefSize);
    // Only the first body carries the count, and it is the total over all records, not the size of
    // this chunk.
    if (first) {
      body.resize(2);
      PutU16(body.data(), static_cast<uint16_t>(n));
    }
    for (size_t i = written; i < written + chunk; ++i) {
      uint8_t ref[kRefSize];
      PutU16(ref, extern_refs_[i].SupBookRecord);
      PutU16(ref + 2, extern_refs_[i].FirstSheet);
      PutU16(ref + 4, extern_refs_[i].LastSheet);
      body.insert(body.end(), ref, ref + kRefSize);
    }
    data_stream.Write16(first ? biff::kIdExternSheet : biff::kIdContinue);
    data_stream.Write16(static_cast<uint16_t>(body.size()));
    data_stream.WriteRaw(body.data(), body.size());
    written += chunk;
    first = false;
  }
}

void References::SaveToStream(ByteWriter& data_stream) const {
  sup_books_.SaveToStream(data_stream);
  SaveExternSheet(data_stream);
}

int64_t References::TotalSize() const { return sup_books_.TotalSize() + ExternSheetSize(); }

}  // namespace xls::model
