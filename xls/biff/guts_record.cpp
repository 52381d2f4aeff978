/*
 * Writes the outline depth of each axis into the body twice, as a gutter size and as a stored
 * level, so each setter keeps its two fields in step.
 */
#include "xls/biff/guts_record.h"

namespace xls::biff {

namespace {

uint16_t GutterWidth(int level) {
  if (level <= 0) return 0;
  // Level 1 gives 41 and level 7 gives 113, the value that deeper levels keep.
  if (level <= 7) return static_cast<uint16_t>(12 * level + 29);
  return 113;
}

uint16_t StoredLevel(int level) {
  if (level <= 0) return 0;
  if (level <= 7) return static_cast<uint16_t>(level + 1);
  return 8;
}

}  // namespace

void GutsRecord::SetRowLevel(int level) {
  SetU16At(kRowGutterOffset, GutterWidth(level));
  SetU16At(kRowLevelOffset, StoredLevel(level));
}

void GutsRecord::SetColLevel(int level) {
  SetU16At(kColGutterOffset, GutterWidth(level));
  SetU16At(kColLevelOffset, StoredLevel(level));
}

std::unique_ptr<BaseRecord> GutsRecord::DoCopyTo() const { return std::make_unique<GutsRecord>(*this); }

}  // namespace xls::biff
