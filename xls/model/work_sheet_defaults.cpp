// WorkSheet::SetDefColWidth, SetDefRowHeight and SetR1C1.
#include <cmath>

#include "xls/biff/def_col_width_record.h"
#include "xls/biff/def_row_height_record.h"
#include "xls/biff/record_list.h"
#include "xls/biff/ref_mode_record.h"
#include "xls/biff/standard_width_record.h"
#include "xls/model/work_sheet.h"

namespace xls::model {
namespace {

// What one character of DEFCOLWIDTH counts in 1/256 of a character of the
// default font, padding included (as the sheet reads it when loading).
constexpr int kCharWidth = 293;

// The first record of class T in the lists, or nullptr.
template <typename T>
T* FindRecord(biff::BaseRecordList& first, biff::BaseRecordList& second) {
  for (biff::BaseRecordList* list : {&first, &second}) {
    for (int i = 0; i < list->Count(); ++i) {
      if (auto* record = dynamic_cast<T*>((*list)[i])) return record;
    }
  }
  return nullptr;
}

}  // namespace

bool WorkSheet::SetDefColWidth(int width) {
  auto* def = FindRecord<biff::DefColWidthRecord>(*misc_records1_, *misc_records2_);
  auto* standard = FindRecord<biff::StandardWidthRecord>(*misc_records1_, *misc_records2_);
  if (def == nullptr && standard == nullptr) return false;
  // DEFCOLWIDTH counts whole characters; STANDARDWIDTH, when there, the exact width.
  const auto characters = static_cast<uint16_t>(std::lround(static_cast<double>(width) / kCharWidth));
  if (def != nullptr) def->SetWidth(characters);
  if (standard != nullptr) standard->SetWidth(static_cast<uint16_t>(width));
  // What loading the two records gives back (STANDARDWIDTH counts beside a DEFCOLWIDTH of 8).
  def_col_width_ = standard != nullptr && (def == nullptr || characters == 8) ? width : kCharWidth * characters;
  return true;
}

bool WorkSheet::SetDefRowHeight(int height) {
  auto* def = FindRecord<biff::DefRowHeightRecord>(*misc_records1_, *misc_records2_);
  if (def == nullptr) return false;
  def->SetHeight(static_cast<uint16_t>(height));
  def_row_height_ = height;
  return true;
}

bool WorkSheet::SetR1C1(bool value) {
  if (ref_mode_ == nullptr) return false;
  ref_mode_->SetIsR1C1(value);
  return true;
}

}  // namespace xls::model
