#pragma once
// The content of an HLINK record (with its HLINKTOOLTIP) as plain values, and
// the record built from them.
//
// HLINK body: the cell block (u16 first row, last row, first column, last
// column), the standard link class id (16 bytes), u32 version 2, u32 flags,
// then as the flags say: the description, the target frame, the target (a
// URL moniker, a file moniker, or a text), the text mark (the place inside
// the target, or inside this workbook), a GUID and a creation time. Texts are
// u32 character counts (ending zero included) followed by UTF-16.

#include <cstdint>
#include <memory>
#include <string>

#include "xls/biff/hlink_record.h"
#include "xls/biff/records.h"

namespace xls::biff {

enum class HyperLinkKind {
  kUrl,    // a web or mail address
  kFile,   // a file or folder
  kLocal,  // a place in this workbook (text mark only)
  kUnc,    // a network path kept as text
};

struct HyperLink {
  HyperLinkKind kind = HyperLinkKind::kUrl;
  std::string description;  // the text shown for the link (may be empty)
  std::string target;       // URL or file name; empty for a local link
  std::string text_mark;    // e.g. "Sheet2!A1"
  std::string hint;         // the screen tip (HLINKTOOLTIP)
  bool operator==(const HyperLink&) const = default;
};

// Reads a loaded HLINK record and its tooltip. A body cut short or of an
// unknown moniker fails with "Error reading Excel records. File invalid".
HyperLink ReadHyperLink(const HLinkRecord& record);
CellRange HyperLinkRange(const HLinkRecord& record);
// A new HLINK (plus HLINKTOOLTIP when `link.hint` is not empty) over `range`.
// A link whose record would pass one record's size fails with
// "The hyperlink is too long"; a local link without a text mark, or a URL or
// file link without a target, fails with "The hyperlink has no target".
std::unique_ptr<HLinkRecord> MakeHyperLinkRecord(const HyperLink& link, const CellRange& range);

}  // namespace xls::biff
