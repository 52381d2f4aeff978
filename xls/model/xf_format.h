#pragma once
// XFs made from and read back into CellFormats. An XF points at a FONT and a
// FORMAT by index; the lists behind those indexes belong to the globals, so
// the model joins them here and the XF record stays a plain view of its body.

#include <memory>
#include <vector>

#include "xls/biff/xf_record.h"
#include "xls/common/cell_format.h"
#include "xls/model/font_record_list.h"
#include "xls/model/format_record_list.h"

namespace xls::model {

// A new XF for `fmt`. Adds its font and number format to the lists when they
// hold no equal one (even when an equal XF exists already).
std::unique_ptr<biff::XFRecord> BuildXF(const CellFormat& fmt, FontRecordList& fonts, FormatRecordList& formats);

// The format `xf` describes. A font index outside the list reads font 0; an
// empty font slot reads the default font.
CellFormat ReadXF(const biff::XFRecord& xf, const FontRecordList& fonts, FormatRecordList& formats);

// Marks in `used` (indexed by colour number) every colour `xf` shows, its
// font's colour included.
void MarkXFColors(const biff::XFRecord& xf, const FontRecordList& fonts, std::vector<bool>& used);

}  // namespace xls::model
