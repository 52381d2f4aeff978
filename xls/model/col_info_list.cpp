/*
 * Keeps column formats as a vector with one entry per column and writes them back as runs. Loading
 * only appends; searching and writing sort first, which const methods can do because the entries
 * and the flag are mutable. Saving and sizing share WalkRuns, so both see the same runs.
 */
#include "xls/model/col_info_list.h"

#include <algorithm>

#include "xls/biff/col_info_record.h"
#include "xls/biff/record_ids.h"
#include "xls/common/limits.h"

namespace xls::model {

namespace {
// Two 16-bit header words (4 bytes) plus the 12-byte body that SaveToStream writes.
constexpr int kColInfoRecordSize = 16;
}  // namespace

void ColInfoList::AddRecord(const biff::ColInfoRecord& record) {
  const int first = record.FirstColumn();
  // Columns past 256 are never written (a run is cut at 256), so they are
  // not kept either: a damaged last column cannot blow up the list.
  const int last = std::min<int>(record.LastColumn(), 256);
  // A record for columns 2 to 4 becomes three entries; one whose first column lies beyond `last`
  // adds none.
  for (int column = first; column <= last; ++column) {
    entries_.push_back(ColInfo{static_cast<uint16_t>(column), record.Width(), record.XF(), record.Options()});
  }
  sorted_ = false;
}

void ColInfoList::SortIfNeeded() const {
  if (sorted_) return;
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const ColInfo& a, const ColInfo& b) { return a.column < b.column; });
  sorted_ = true;
}

// When every entry lies left of `column`, the index equals Count().
bool ColInfoList::Find(int column, int& index) const {
  SortIfNeeded();
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), column,
                                   [](const ColInfo& entry, int c) { return entry.column < c; });
  index = static_cast<int>(it - entries_.begin());
  return it != entries_.end() && it->column == column;
}

void ColInfoList::Insert(int index, const ColInfo& entry) {
  entries_.insert(entries_.begin() + index, entry);
}

void ColInfoList::CopyFrom(const ColInfoList& source) {
  entries_ = source.entries_;
  sorted_ = source.sorted_;
}

int ColInfoList::CalcGuts() const {
  int level = 0;
  // Options 0x0300 give level 3. The maximum does not depend on order, so no sort is needed.
  for (const ColInfo& entry : entries_) level = std::max(level, (entry.options >> 8) & 0x07);
  return level;
}

template <typename Emit>
void ColInfoList::WalkRuns(Emit emit) const {
  SortIfNeeded();
  size_t i = 0;
  while (i < entries_.size()) {
    const ColInfo& first = entries_[i];
    // Sorted order makes it right to stop here: all later entries lie at least as far right. A
    // column past the limit can still end a run that began before it.
    if (first.column > kMaxCol) break;
    size_t last = i;
    while (last + 1 < entries_.size()) {
      const ColInfo& a = entries_[last];
      const ColInfo& b = entries_[last + 1];
      // Equal entries for columns 3, 4, 5 and 7 give the runs 3-5 and 7. A repeated column also
      // ends the run, since it is not one higher.
      if (b.column != a.column + 1 || b.width != first.width || b.xf != first.xf || b.options != first.options) break;
      ++last;
    }
    emit(first, entries_[last]);
    i = last + 1;
  }
}

void ColInfoList::SaveToStream(ByteWriter& data_stream) const {
  WalkRuns([&data_stream](const ColInfo& first, const ColInfo& last) {
    data_stream.Write16(biff::kIdColInfo);
    data_stream.Write16(12);
    data_stream.Write16(first.column);
    // A run read from a record ending past the last column is written as it came, capped at 256.
    data_stream.Write16(std::min<uint16_t>(last.column, 256));
    data_stream.Write16(first.width);
    data_stream.Write16(first.xf);
    data_stream.Write16(first.options);
    data_stream.Write16(0);
  });
}

int64_t ColInfoList::TotalSize() const {
  int64_t total = 0;
  WalkRuns([&total](const ColInfo&, const ColInfo&) { total += kColInfoRecordSize; });
  return total;
}

void ColInfoList::ShiftColumns(int first, int count) {
  std::vector<ColInfo> kept;
  kept.reserve(entries_.size());
  for (ColInfo entry : entries_) {
    int column = entry.column;
    if (column >= first) {
      // Tested on the old column, before the move: with first 3 and count -2, columns 3 and 4 go
      // and column 5 becomes 3.
      if (count < 0 && column < first - count) continue;
      column += count;
      if (column > 0xFF) continue;
    }
    entry.column = static_cast<uint16_t>(column);
    kept.push_back(entry);
  }
  // The remaining entries keep their relative order, so the sorted flag still holds.
  entries_ = std::move(kept);
}

}  // namespace xls::model
